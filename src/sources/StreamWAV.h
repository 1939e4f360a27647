// The WAV source of a stream read forward once, such as a pipe: its head is read up to the data
// (WavStreamHead.h), then the data are handed out as they arrive, never seeking. A seek forward
// reads and discards; one back is refused. Data of a stream's size (0 or 0xFFFFFFFF) run to the
// stream's end, or the form's where its size is stated: their length is then unknown (no frames,
// a duration of 0). Everything else is presented as DecWAV presents a file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <sonabrix/SourceStream.h>

#include "sources/WavSource.h"

namespace sonabrix {

class StreamWAV final : public WavSource {
public:
    enum class Opening : uint8_t {
        Open,    // the head is read; the data follow
        NotWave, // the stream holds no WAV form
        // Only a file serves (ReadStreamHead), or the header is one a file's reader refuses:
        // the stream has been read into.
        NeedsFile,
        Failed, // reading the stream failed
    };

    // Reads the stream's head; the source holds the stream until it is closed.
    Opening OpenStream(std::shared_ptr<SourceStream> stream);

    // A stream is never a file this source would claim, nor opened by a name.
    bool Claims(FileRef& /*file*/) const override { return false; }
    bool Seekable() const override { return false; }
    SourceStatus OpenSource(const std::string& /*fileName*/) override {
        return SourceStatus::NotOpen;
    }
    SourceStatus CloseSource() override;
    // Whether the source stands where its data begin, nothing of them read yet.
    bool AtDataStart() const { return stream_ && position_ == dataOffset_; }

private:
    bool IsOpen() const override { return stream_ != nullptr; }
    int64_t ReadData(std::span<uint8_t> out) override;
    int64_t Position() const override { return stream_ ? position_ : kUnknownPosition; }
    bool MoveTo(int64_t where) override;

    std::shared_ptr<SourceStream> stream_;
    int64_t position_ = kUnknownPosition; // of the next byte in the stream
    bool ended_ = false;                  // the stream has given all it holds
};

} // namespace sonabrix
