// The MP3 file source: MPEG-1, 2 and 2.5 Layer III audio (Layer I and II files are not claimed),
// with or without ID3 tags, decoded by libmpg123 and handed out as interleaved 16-bit PCM, the
// output of `mpg123 -w`, sample for sample. Gapless: the encoder's delay and padding that a
// LAME/Xing header states are dropped, so a file LAME made of a WAV decodes to the WAV's frame
// count. The frame count comes from that header, or from a scan of the frames at opening where
// it has none, so durations, positions and seeks count sample frames exactly; SeekTo lands on
// the exact frame (libmpg123 decodes up to it from an earlier frame). The ID3v2 and ID3v1 fields
// become LIST INFO fields (Id3Fields.h), and the ID3v2 tag is kept whole, pictures included, as
// the "id3 " chunk a WAV output carries. libmpg123 is loaded when the first file is opened;
// without it no file opens, and OpenFailure names the library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/StrmTags.h"
#include "sources/cSoundInf.h"
#include "sources/cSoundSTRM.h"
#include "sources/mp3/ReadAhead.h"

struct mpg123_handle_struct;

namespace sonabrix {

struct Mpg123Library;

class DecMP3 final : public cSoundSTRM, public cSoundInf {
public:
    DecMP3() = default;
    ~DecMP3() override;
    DecMP3(const DecMP3&) = delete;
    DecMP3& operator=(const DecMP3&) = delete;

    // cSoundSTRM
    cSoundInf& info() override { return *this; }
    std::vector<std::string> Extensions() const override { return {"mp3"}; }
    // An ID3v2 tag then a Layer III frame, or a Layer III frame, the frames after either
    // continuing the first one's stream (Mp3Start.h).
    bool Claims(FileRef& file) const override;
    bool EndOfStream() override;
    bool Seekable() const override { return true; }
    std::span<const uint8_t> WFXPointer() const override { return record_; }
    const AudioFormat& Format() const override { return format_; }
    SourceStatus OpenSource(const std::string& fileName) override;
    SourceStatus CloseSource() override;
    SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) override;
    SourceStatus SeekTo(int32_t value, int32_t mode) override;
    const WavMetadata& Metadata() const override { return metadata_; }
    DataEnding Ending() const override { return ending_; }
    std::optional<uint16_t> FileFormatTag() const override;
    std::string OpenFailure() const override { return failure_; }

    // cSoundInf
    StrmTags& Tags() override { return tags_; }
    bool Force16Bit() const override { return false; }
    int32_t samplerate() const override { return rate_; }
    int16_t channels() const override { return channels_; }
    int16_t bitspersample() const override { return 16; }
    // The stream's bit rate for a constant one, else the average over the file's frames.
    int32_t Bitrate() const override { return bitrate_; }
    int32_t position() const override { return Milliseconds(FramePosition()); }
    int32_t Duration() const override { return Milliseconds(std::max<int64_t>(frames_, 0)); }
    int64_t FramePosition() const override;
    int64_t Frames() const override { return frames_; }

private:
    struct HandleCloser {
        const Mpg123Library* library; // value-initialised to nullptr with an empty handle
        void operator()(mpg123_handle_struct* handle) const;
    };
    using Handle = std::unique_ptr<mpg123_handle_struct, HandleCloser>;

    // Sets up the handle to read the open file_; false when libmpg123 cannot decode it.
    bool Start(const Mpg123Library& library, int64_t tagBytes, int64_t fileBytes);
    void ReadTags(const Mpg123Library& library);
    int32_t Milliseconds(int64_t frames) const;
    // At the end of the data: notes a file that shrank while read, and takes the frames decoded
    // as the count where fewer than counted.
    void NoteEnd();

    // The file the handle reads through our file layer, and the buffer it reads it through;
    // both kept at one address while open.
    FileRef file_;
    std::unique_ptr<ReadAhead> reader_;
    Handle handle_;
    std::vector<uint8_t> record_;
    AudioFormat format_; // record_'s
    int32_t rate_ = 0;
    int16_t channels_ = 0;
    int32_t bitrate_ = 0;
    int64_t frames_ = -1;
    int64_t fileBytes_ = 0; // when opened
    int64_t bytesOut_ = 0;  // of PCM since the start of the stream
    bool ended_ = false;
    DataEnding ending_;
    std::string failure_;
    StrmTags tags_;
    WavMetadata metadata_;
};

} // namespace sonabrix
