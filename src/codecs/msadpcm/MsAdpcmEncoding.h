// The conversion from 16-bit PCM to Microsoft ADPCM of the same rate and channels: one block per
// samplesPerBlock frames, mid-stream a group of blocks at a time, which the encoder codes side by
// side; at the end of the stream the last, partial block is padded with silence.
#pragma once

#include <vector>

#include "codecs/BlockStream.h"
#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"

namespace sonabrix::msadpcm {

class MsAdpcmEncoding final : public BlockStream {
public:
    explicit MsAdpcmEncoding(MsAdpcmFormat format, EncoderQuality quality = EncoderQuality::Default,
                             const SearchKernels& kernels = SearchKernelsForThisProcessor());

private:
    std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) override;
    void ConvertBlocks(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        encoder_.Encode(in, out);
    }
    std::size_t BlocksAtOnce() const override { return MsAdpcmBlockEncoder::kBlocksAtOnce; }
    uint64_t ShortBlockOutput(uint64_t /*bytes*/) const override {
        return encoder_.Format().blockAlign;
    }
    void ResetCodec() override { encoder_.Reset(); }

    MsAdpcmBlockEncoder encoder_;
    std::vector<uint8_t> padded_; // the last, partial block completed with silence
};

} // namespace sonabrix::msadpcm
