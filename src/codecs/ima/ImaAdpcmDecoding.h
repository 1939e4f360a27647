// IMA ADPCM to 16-bit PCM of the same rate and channels, block by block; a last block cut short
// gives the samples of its whole groups.
#pragma once

#include "codecs/BlockStream.h"
#include "codecs/ima/ImaAdpcmBlockDecoder.h"

namespace sonabrix {

class ImaAdpcmDecoding final : public BlockStream {
public:
    explicit ImaAdpcmDecoding(const ImaAdpcmFormat& format);

private:
    std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) override;
    uint64_t ShortBlockOutput(uint64_t bytes) const override;
    void ResetCodec() override {}

    ImaAdpcmFormat format_;
    ImaAdpcmBlockDecoder decoder_;
};

} // namespace sonabrix
