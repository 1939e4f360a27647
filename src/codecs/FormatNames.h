// Format names in the style the codec service's callers search for ("44.100 kHz, 16 Bit, Stereo"),
// shared by every codec so that the same format reads the same in every driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sonabrix {

// The rate in kHz with three decimals: "8.000 kHz", "44.100 kHz".
std::string RateText(uint32_t samplesPerSec);

// "Mono", "Stereo", and "6 Channels" for more than two.
std::string ChannelText(uint32_t channels);

// "44.100 kHz, 16 Bit, Stereo".
std::string SampleFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels);

// The rate and bits at the start of a name in the style of SampleFormatName ("22.222 kHz, 24
// Bit, ..."), for rates from 1 to 999.999 kHz; nothing for any other text. The channels part is
// not read: a driver compares the whole name with the names it makes.
struct NamedFields {
    uint32_t samplesPerSec = 0;
    uint32_t bitsPerSample = 0;
};
std::optional<NamedFields> ReadNamedFields(std::string_view name);

} // namespace sonabrix
