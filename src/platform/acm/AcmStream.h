// An open conversion stream: applies the calling rules of a stream (whole source blocks, the
// start and the end of the stream, the caller's buffer sizes) around a driver's conversion.
#pragma once

#include <memory>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class AcmStream {
public:
    explicit AcmStream(std::unique_ptr<AcmConversion> conversion);

    MMRESULT Size(uint32_t cbInput, uint32_t& cbOutput, uint32_t fdwSize) const;
    MMRESULT Convert(ACMSTREAMHEADER& header, uint32_t fdwConvert);

private:
    std::unique_ptr<AcmConversion> conversion_;
};

} // namespace sonabrix
