#include "encoders/opus/EncOpus.h"

namespace sonabrix {

std::string EncOpus::LibraryFailure() const {
    return OpusEnc() != nullptr ? std::string() : OpusEncLibraryFailure();
}

std::string EncOpus::Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                           std::function<bool(std::span<const uint8_t>)> sink) {
    return stream_.Open(*OpusEnc(), shape.rate, shape.channels, setup_, comments, std::move(sink));
}

} // namespace sonabrix
