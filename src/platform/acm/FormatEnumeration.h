// The formats a driver reports under a set of enumeration flags: standard formats (or its
// suggestions) of each tag, kept when every flag's condition holds.
#pragma once

#include <functional>
#include <span>

#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

inline constexpr uint32_t kFormatEnumFlags =
    ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC |
    ACM_FORMATENUMF_WBITSPERSAMPLE | ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_SUGGEST |
    ACM_FORMATENUMF_HARDWARE | ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_OUTPUT;

// Called per kept format with its tag, its index among the tag's candidates and the format;
// returning false stops the enumeration.
using FormatVisitor = std::function<bool(const FormatTagInfo&, uint32_t index, const FormatInfo&)>;

// Visits the kept formats of one driver, tag by tag. `query` is the record the flags refer to.
// Returns the first failure the driver reported (every tag is still visited, with what the
// driver did deliver) and whether the visitor stopped the enumeration.
struct EnumerationResult {
    MMRESULT status = MMSYSERR_NOERROR;
    bool stopped = false;
};
EnumerationResult ForEachFormat(const AcmDriver& driver, std::span<const uint8_t> query,
                                uint32_t flags, const FormatVisitor& visit);

} // namespace sonabrix
