#include "codecs/msadpcm/MsAdpcmEncoding.h"

#include <algorithm>
#include <limits>

namespace sonabrix::msadpcm {
namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
    return a != 0 && b > kMax64 / a ? kMax64 : a * b;
}

} // namespace

MsAdpcmEncoding::MsAdpcmEncoding(MsAdpcmFormat format, const SearchKernels& kernels)
    : encoder_(std::move(format), kernels), blockBytes_(encoder_.Format().blockAlign),
      pcmBlockBytes_(2u * encoder_.Format().channels * encoder_.Format().samplesPerBlock),
      padded_(pcmBlockBytes_) {}

uint64_t MsAdpcmEncoding::DestinationBound(uint64_t srcBytes) const {
    const uint64_t blocks = srcBytes / pcmBlockBytes_ + (srcBytes % pcmBlockBytes_ != 0);
    return SaturatingMul(blocks, blockBytes_);
}

uint64_t MsAdpcmEncoding::SourceFor(uint64_t dstBytes) const {
    return SaturatingMul(std::max<uint64_t>(1, dstBytes / blockBytes_), pcmBlockBytes_);
}

Transfer MsAdpcmEncoding::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    const std::size_t whole = src.size() / pcmBlockBytes_;
    const std::size_t blocks = std::min(whole, dst.size() / blockBytes_);
    for (std::size_t b = 0; b < blocks; ++b) {
        encoder_.Encode(src.subspan(b * pcmBlockBytes_, pcmBlockBytes_),
                        dst.subspan(b * blockBytes_, blockBytes_));
    }
    Transfer t{blocks * pcmBlockBytes_, blocks * blockBytes_};
    if (end && blocks == whole && t.consumed < src.size() &&
        dst.size() - t.produced >= blockBytes_) {
        const auto tail = src.subspan(t.consumed);
        std::copy(tail.begin(), tail.end(), padded_.begin());
        std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(tail.size()), padded_.end(),
                  uint8_t{0});
        encoder_.Encode(padded_, dst.subspan(t.produced, blockBytes_));
        t.consumed = src.size();
        t.produced += blockBytes_;
    }
    return t;
}

} // namespace sonabrix::msadpcm
