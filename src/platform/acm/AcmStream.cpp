#include "platform/acm/AcmStream.h"

#include <algorithm>
#include <limits>

namespace sonabrix {

AcmStream::AcmStream(std::unique_ptr<AcmConversion> conversion)
    : conversion_(std::move(conversion)) {}

MMRESULT AcmStream::Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const {
    uint64_t size = 0;
    if (fdwSize == ACM_STREAMSIZEF_SOURCE) {
        size = conversion_->DestinationBound(cbInput);
    } else if (fdwSize == ACM_STREAMSIZEF_DESTINATION) {
        size = conversion_->SourceFor(cbInput);
    } else {
        return MMSYSERR_INVALFLAG;
    }
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) {
        return ACMERR_NOTPOSSIBLE;
    }
    cbOutput = static_cast<uint32_t>(size);
    return MMSYSERR_NOERROR;
}

MMRESULT AcmStream::Convert(ACMSTREAMHEADER& h, uint32_t fdwConvert) {
    const uint32_t known =
        ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
    if ((fdwConvert & ~known) != 0) {
        return MMSYSERR_INVALFLAG;
    }
    if ((h.cbSrcLength > 0 && h.pbSrc == nullptr) || (h.cbDstLength > 0 && h.pbDst == nullptr)) {
        return MMSYSERR_INVALPARAM;
    }
    if (fdwConvert & ACM_STREAMCONVERTF_START) {
        conversion_->Reset();
    }
    const bool end = (fdwConvert & ACM_STREAMCONVERTF_END) != 0;
    std::size_t srcLength = h.cbSrcLength;
    if (!end) {
        // Mid-stream a conversion only ever takes whole source blocks.
        const uint32_t block = std::max<uint32_t>(1, conversion_->SourceBlockBytes());
        srcLength -= srcLength % block;
    }
    const std::span<const uint8_t> src(h.pbSrc, srcLength);
    const std::span<uint8_t> dst(h.pbDst, h.cbDstLength);
    const Transfer t = conversion_->Convert(src, dst, end);
    h.cbSrcLengthUsed = static_cast<uint32_t>(std::min(t.consumed, srcLength));
    h.cbDstLengthUsed = static_cast<uint32_t>(std::min<std::size_t>(t.produced, h.cbDstLength));
    h.fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

} // namespace sonabrix
