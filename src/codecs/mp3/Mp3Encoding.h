// 16-bit PCM to MPEG Layer III frames with LAME at the record's constant bit rate, rate and
// channels. PCM is taken in whole frames, a group at a time; at the end of the stream a cut last
// frame is completed with silence and LAME is flushed, so that its last frames reach the output.
// Output the caller has no room for is held and handed out on the next calls. The same samples
// give the same bytes however they are cut into calls. After the end a stream needs a Reset
// before it takes more.
#pragma once

#include <vector>

#include "codecs/mp3/LameEncoder.h"
#include "codecs/mp3/Mp3Format.h"
#include "platform/ByteQueue.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class Mp3Encoding final : public AcmConversion {
public:
    // Frames handed to LAME at once.
    static constexpr std::size_t kFramesAtOnce = 8192;

    // nullptr when LAME refuses the format.
    static std::unique_ptr<Mp3Encoding> Open(const Mp3Format& format);
    explicit Mp3Encoding(const Mp3Format& format);

    uint32_t SourceBlockBytes() const override { return frameBytes_; }
    // LAME codes the samples behind a delay of 576 and pads the end to whole frames, with at
    // least 576 samples more: (frames + 576) / samples per frame + 2 frames at most, each of at
    // most the frame size and its padding byte.
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

    bool Ready() const { return encoder_.Ready(); }

private:
    // Encodes whole frames of src (or, at the end, a cut frame completed with silence) into out;
    // the bytes written, negative when LAME failed.
    int EncodeFrames(std::span<const uint8_t> pcm, std::size_t frames, std::span<uint8_t> out);

    Mp3Format format_;
    uint32_t frameBytes_;  // one PCM frame
    uint32_t mp3FrameMax_; // one MPEG frame with its padding byte
    LameEncoder encoder_;
    std::vector<int16_t> samples_;
    std::vector<uint8_t> cutFrame_; // a cut last PCM frame, completed with silence
    ByteQueue held_;                // output the caller had no room for
    bool started_ = false;
    bool flushed_ = false;
    bool failed_ = false;
};

} // namespace sonabrix
