// 16-bit PCM to IMA ADPCM of the same rate and channels: one block per samplesPerBlock frames,
// the last one completed with silence at the end of the stream.
#pragma once

#include <vector>

#include "codecs/BlockStream.h"
#include "codecs/ima/ImaAdpcmBlockEncoder.h"

namespace sonabrix {

class ImaAdpcmEncoding final : public BlockStream {
public:
    explicit ImaAdpcmEncoding(
        const ImaAdpcmFormat& format, EncoderQuality quality = EncoderQuality::Default,
        const ima::SearchKernels& kernels = ima::SearchKernelsForThisProcessor());

private:
    std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) override;
    void ConvertBlocks(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        encoder_.Encode(in, out);
    }
    // The search codes a group of blocks side by side.
    std::size_t BlocksAtOnce() const override { return ima::kSearchLanes / format_.channels; }
    uint64_t ShortBlockOutput(uint64_t /*bytes*/) const override { return format_.blockAlign; }
    void ResetCodec() override { encoder_.Reset(); }

    ImaAdpcmFormat format_;
    ImaAdpcmBlockEncoder encoder_;
    std::vector<uint8_t> padded_; // the short last block, completed with zero samples
};

} // namespace sonabrix
