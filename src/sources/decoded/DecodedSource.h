// The common part of the sources whose files hold compressed audio (FLAC, Ogg Vorbis, Opus):
// a codec folder opens the file and gives a FrameDecoder and the facts of its stream; this
// class hands the decoded samples out as a source of PCM or float samples, so the control reads
// them as it reads a WAV file's data: positions, seeks to the frame, the window and progress.
//
//     class FlacSource final : public DecodedSource {
//         std::optional<DecodedStream> Open(FileRef file, std::string& why) override;
//         ...
//     };
//
// A stream that cannot be decoded to its end ends where it stops, with a warning in the
// metadata saying where and why; what was decoded before is handed out.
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
#include "sources/decoded/FrameDecoder.h"

namespace sonabrix {

// What opening a compressed file gives.
struct DecodedStream {
    std::unique_ptr<FrameDecoder> decoder; // owns the file
    // The PCM or float record the decoded samples are in (DecodedRecord).
    std::vector<uint8_t> record;
    int64_t frames = -1;  // of the whole stream at the record's rate; -1 when nothing tells
    int32_t bitrate = 0;  // of the file's coded audio, bits per second; 0 when unknown
    WavMetadata metadata; // the file's tags as LIST INFO fields, and what was not carried
    std::string codec;    // the file's own codec, as the facts name it ("FLAC")
    uint16_t tag = 0;     // the format tag WAV files give that codec
};

// A record of interleaved samples for decoded audio: `bits` valid bits in the smallest whole
// bytes that hold them, extensible (with the standard speaker mask for up to 8 channels) when
// there are more than 2 channels or the valid bits do not fill the container.
//   tag: WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT.
std::vector<uint8_t> DecodedRecord(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t tag);

class DecodedSource : public cSoundSTRM, public cSoundInf {
public:
    DecodedSource() = default;
    ~DecodedSource() override = default;
    DecodedSource(const DecodedSource&) = delete;
    DecodedSource& operator=(const DecodedSource&) = delete;

    // cSoundSTRM
    cSoundInf& info() override { return *this; }
    bool EndOfStream() override;
    bool Seekable() const override { return true; }
    std::span<const uint8_t> WFXPointer() const override { return stream_.record; }
    const AudioFormat& Format() const override { return format_; }
    SourceStatus OpenSource(const std::string& fileName) override;
    SourceStatus CloseSource() override;
    SourceStatus Read(std::span<uint8_t> destination, int32_t& delivered) override;
    // To the frame at the percent or second; a decoder that cannot seek there leaves the
    // source at its start, with OutOfRange.
    SourceStatus SeekTo(int32_t value, int32_t mode) override;
    const WavMetadata& Metadata() const override { return stream_.metadata; }
    std::string OpenFailure() const override { return failure_; }
    std::optional<uint16_t> FileFormatTag() const override;
    std::string FileCodecName() const override { return stream_.codec; }

    // cSoundInf
    StrmTags& Tags() override { return tags_; }
    bool Force16Bit() const override { return false; }
    int32_t samplerate() const override;
    int16_t channels() const override;
    int16_t bitspersample() const override;
    int32_t Bitrate() const override { return stream_.bitrate; }
    int32_t position() const override;
    int32_t Duration() const override;
    int64_t FramePosition() const override;
    int64_t Frames() const override { return stream_.frames; }

protected:
    // Opens the file's stream; nothing, with `why` saying it for a reader, when the file
    // cannot be decoded (a missing library names itself).
    //   file: open for reading, at its start.
    virtual std::optional<DecodedStream> Open(FileRef file, std::string& why) = 0;

private:
    int64_t FrameBytes() const;
    int32_t Milliseconds(int64_t frames) const;
    // Ends the stream where it stopped, noting why when it ended before its stated end.
    void StreamEnded(bool failed);
    void Restart();

    std::string fileName_;
    DecodedStream stream_;
    AudioFormat format_; // stream_.record's
    std::string failure_;
    std::vector<uint8_t> pending_; // decoded, not yet handed out
    std::size_t pendingAt_ = 0;
    int64_t handedBytes_ = 0; // from the start of the stream
    bool ended_ = false;
    StrmTags tags_;
};

} // namespace sonabrix
