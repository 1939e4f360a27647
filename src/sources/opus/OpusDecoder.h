// libopusfile reading an Ogg Opus file through the file layer: 48 kHz 32-bit float samples with
// the header's output gain applied, the pre-skip dropped and the end trimmed by the last
// granule position (gapless, as opusdec decodes), channels of mapping family 1 in the WAVE
// order. A chain whose links have other channel counts is refused at opening; a hole in the
// data is counted, decoding going on after it, and reported as a failure at the end.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/WavMetadata.h"
#include "sources/decoded/FrameDecoder.h"
#include "sources/opus/OpusLibrary.h"

namespace sonabrix {

class OpusDecoder final : public FrameDecoder {
public:
    static constexpr uint32_t kRate = 48000;

    struct StreamInfo {
        uint16_t channels = 0;
        uint32_t originalRate = 0; // the input's, as the header states it; 0: not stated
        int64_t frames = -1;       // -1: unknown
        int32_t bitrate = 0;       // bits per second, on average
    };

    // Reads the headers; nothing, with `why` set, when the file holds no Opus stream that can
    // be decoded.
    static std::unique_ptr<OpusDecoder> Open(const OpusLibrary& opus, FileRef file,
                                             std::string& why);
    // Open's first step: the decoder before it has read anything.
    OpusDecoder(const OpusLibrary& opus, FileRef file);
    ~OpusDecoder() override;
    OpusDecoder(const OpusDecoder&) = delete;
    OpusDecoder& operator=(const OpusDecoder&) = delete;

    Step Next(std::vector<uint8_t>& out) override;
    bool Seek(int64_t frame) override;
    std::string Failure() const override { return failure_; }

    const StreamInfo& Info() const { return info_; }
    // The first link's comments as the WAV metadata.
    WavMetadata Metadata();

private:
    static int OnRead(void* self, unsigned char* into, int bytes);
    static int OnSeek(void* self, opus_int64 offset, int whence);
    static opus_int64 OnTell(void* self);

    const OpusLibrary& opus_;
    FileRef file_;
    OggOpusFile* of_ = nullptr;
    bool streamed_ = false; // opened without seeking: its end could not be read
    StreamInfo info_;
    std::array<int, 255> order_{};
    std::vector<float> samples_; // one call's
    uint64_t holes_ = 0;
    std::string failure_;
};

} // namespace sonabrix
