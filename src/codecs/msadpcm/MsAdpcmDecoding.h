// The conversion from Microsoft ADPCM to 16-bit PCM of the same rate and channels, whole blocks
// side by side in the lanes; a block cut short at the end of the stream decodes as far as its
// bytes go.
#pragma once

#include "codecs/msadpcm/MsAdpcmBlockDecoder.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix::msadpcm {

class MsAdpcmDecoding final : public AcmConversion {
public:
    explicit MsAdpcmDecoding(MsAdpcmFormat format,
                             LaneDecoder lanes = LaneDecoderForThisProcessor());

    uint32_t SourceBlockBytes() const override { return blockBytes_; }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override {}
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

private:
    MsAdpcmBlockDecoder decoder_;
    uint32_t blockBytes_;
    std::size_t frameBytes_; // bytes of one PCM frame
    std::size_t pcmBlockBytes_;
};

} // namespace sonabrix::msadpcm
