// Format names in the style the codec service's callers search for ("44.100 kHz, 16 Bit, Stereo"),
// shared by every codec so that the same format reads the same in every driver.
#pragma once

#include <cstdint>
#include <string>

namespace sonabrix {

// The rate in kHz with three decimals: "8.000 kHz", "44.100 kHz".
std::string RateText(uint32_t samplesPerSec);

// "Mono", "Stereo", and "6 Channels" for more than two.
std::string ChannelText(uint32_t channels);

// "44.100 kHz, 16 Bit, Stereo".
std::string SampleFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels);

// The speaker layout of the standard multichannel formats: "Quad", "5.1" and "7.1" for 4, 6 and
// 8 channels, ChannelText otherwise.
std::string LayoutText(uint32_t channels);

// "48.000 kHz, 24 Bit, 5.1": the name of a standard format of the surround layouts and of the
// depths and rates added beside the first ones.
std::string LayoutFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels);

} // namespace sonabrix
