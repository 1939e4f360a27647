/*
 * Keeps one quality per thread, Default until that thread sets another.
 */
#include "codecs/EncoderQualitySetting.h"

namespace sonabrix {
namespace {

thread_local EncoderQuality gQuality = EncoderQuality::Default;

} // namespace

void SetEncoderQuality(EncoderQuality quality) {
    gQuality = quality;
}

EncoderQuality CurrentEncoderQuality() {
    return gQuality;
}

} // namespace sonabrix
