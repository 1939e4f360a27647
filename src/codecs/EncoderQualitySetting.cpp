#include "codecs/EncoderQualitySetting.h"

#include <atomic>

namespace sonabrix {
namespace {

std::atomic<EncoderQuality> gQuality{EncoderQuality::Default};

} // namespace

void SetEncoderQuality(EncoderQuality quality) {
    gQuality.store(quality, std::memory_order_relaxed);
}

EncoderQuality CurrentEncoderQuality() {
    return gQuality.load(std::memory_order_relaxed);
}

} // namespace sonabrix
