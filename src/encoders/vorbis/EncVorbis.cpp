/*
 * Turns a run's container settings into a VorbisSetup, checks its range and opens the Ogg Vorbis
 * stream with it. Configure comes before Start, which also needs LibraryFailure to have returned
 * an empty string, because it dereferences VorbisEnc().
 */
#include "encoders/vorbis/EncVorbis.h"

#include <cmath>
#include <string>

#include "encoders/lossy/NumberText.h"

namespace sonabrix {

void EncVorbis::Configure(const ContainerSettings& settings) {
    setup_ = {};
    // With a bitrate given, quality stays unset, so a vbrQuality passed alongside is neither used
    // nor range-checked in Start.
    if (settings.bitrate) {
        setup_.bitrate = settings.bitrate;
        setup_.hardBitrate = settings.bitrateMode == BitrateMode::CBR;
    } else {
        setup_.quality = settings.vbrQuality;
    }
}

std::string EncVorbis::LibraryFailure() const {
    return VorbisEnc() != nullptr ? std::string() : VorbisEncLibraryFailure();
}

std::string EncVorbis::Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                             std::function<bool(std::span<const uint8_t>)> sink) {
    // An unset quality passes through and becomes the stream's default; NaN and infinities are
    // refused here.
    if (setup_.quality &&
        !(std::isfinite(*setup_.quality) && *setup_.quality >= -1 && *setup_.quality <= 10)) {
        return "Vorbis quality " + NumberText(*setup_.quality) + " is outside -1 to 10";
    }
    if (setup_.bitrate && *setup_.bitrate <= 0) {
        return "a Vorbis bitrate of " + std::to_string(*setup_.bitrate) + " bit/s is not one";
    }
    return stream_.Open(*VorbisEnc(), shape.rate, shape.channels, setup_, comments,
                        std::move(sink));
}

} // namespace sonabrix
