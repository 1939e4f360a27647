/*
 * Turns the parsed options into the library's request, leaving fields not given empty rather than
 * zero.
 */
#include "FormatOptions.h"

#include <cmath>

namespace sonabrix::cli {
namespace {

std::optional<uint32_t> Field(const std::optional<int32_t>& value) {
    return value ? std::optional(static_cast<uint32_t>(*value)) : std::nullopt;
}

} // namespace

FormatRequest FormatOptions::Request() const {
    FormatRequest request{tag, format, {Field(rate), Field(channels), Field(bits), std::nullopt}};
    if (bitrate) {
        // kbit/s to bit/s, rounded: 128 gives 128000.
        request.fields.bitrate = static_cast<uint64_t>(std::llround(*bitrate * 1000));
    }
    return request;
}

} // namespace sonabrix::cli
