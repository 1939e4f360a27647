/*
 * Turns a run's container settings into an OpusSetup and opens the Ogg Opus stream with it.
 * Configure has to come before Start, because setup_ carries the choices between them, and Start
 * dereferences OpusEnc(), so LibraryFailure must have returned an empty string first.
 */
#include "encoders/opus/EncOpus.h"

namespace sonabrix {

void EncOpus::Configure(const ContainerSettings& settings) {
    // Starting from defaults keeps a reused writer free of the previous run's choices; a mode
    // matched by neither branch below stays plain VBR.
    setup_ = {};
    setup_.bitrate = settings.bitrate;
    if (settings.bitrateMode == BitrateMode::CBR) {
        setup_.rate = OpusSetup::Rate::Cbr;
    } else if (settings.bitrateMode == BitrateMode::ABR) {
        setup_.rate = OpusSetup::Rate::ConstrainedVbr;
    }
    if (settings.application == OpusApplication::Voip) {
        setup_.use = OpusSetup::Use::Voip;
    } else if (settings.application == OpusApplication::LowDelay) {
        setup_.use = OpusSetup::Use::LowDelay;
    }
}

std::string EncOpus::LibraryFailure() const {
    return OpusEnc() != nullptr ? std::string() : OpusEncLibraryFailure();
}

std::string EncOpus::Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                           std::function<bool(std::span<const uint8_t>)> sink) {
    return stream_.Open(*OpusEnc(), shape.rate, shape.channels, setup_, comments, std::move(sink));
}

} // namespace sonabrix
