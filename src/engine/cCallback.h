// The sample hook: offered every 16-bit block of PCM the converter makes, before it is handed
// out, and free to change the samples in place.
#pragma once

#include <cstdint>
#include <span>

namespace sonabrix {

class cCallback {
public:
    virtual ~cCallback() = default;
    // intSamples is the converter's whole output buffer; datalength counts its valid bytes.
    virtual void Samples(std::span<int16_t> intSamples, int32_t datalength, int16_t channels) = 0;
};

} // namespace sonabrix
