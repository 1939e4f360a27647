// A whole WAV file decoded into memory, as the control reads it for a run: every format an
// installed codec decodes, at the file's rate and channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonabrix::python {

template <typename Sample> struct DecodedFile {
    std::vector<Sample> samples; // interleaved
    int32_t rate = 0;
    int32_t channels = 0;
};

// 16-bit samples, as the codecs and the PCM converter make them from deeper or float data.
// Throws AutomationError with the number and text the control reports for the file.
DecodedFile<int16_t> DecodeAsInt16(const std::string& path);

// Float samples in [-1, 1): integers divided by 2 to the power of their bits less one, float
// data as it is stored (64-bit floats rounded to 32).
DecodedFile<float> DecodeAsFloat(const std::string& path);

} // namespace sonabrix::python
