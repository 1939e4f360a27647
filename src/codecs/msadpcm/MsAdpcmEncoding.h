// The conversion from 16-bit PCM to Microsoft ADPCM of the same rate and channels. It takes one
// block's worth of PCM at a time; at the end of the stream the last, partial block is padded
// with silence.
#pragma once

#include <vector>

#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix::msadpcm {

class MsAdpcmEncoding final : public AcmConversion {
public:
    explicit MsAdpcmEncoding(MsAdpcmFormat format,
                             const SearchKernels& kernels = SearchKernelsForThisProcessor());

    uint32_t SourceBlockBytes() const override { return static_cast<uint32_t>(pcmBlockBytes_); }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override { encoder_.Reset(); }
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

private:
    MsAdpcmBlockEncoder encoder_;
    std::size_t blockBytes_;
    std::size_t pcmBlockBytes_;
    std::vector<uint8_t> padded_; // the last, partial block completed with silence
};

} // namespace sonabrix::msadpcm
