/*
 * Assembles format names from rate, depth and channel texts; the two full names differ only in how
 * they word four, six and eight channels.
 */
#include "codecs/FormatNames.h"

namespace sonabrix {

std::string RateText(uint32_t samplesPerSec) {
    // Integer digits, so that no rate is ever shown rounded.
    std::string millis = std::to_string(samplesPerSec % 1000);
    // The remainder has one to three digits, so the count is never negative. For 11025 it is "25",
    // padded to "025" for "11.025 kHz"; unpadded it would read 11.25.
    millis.insert(0, 3 - millis.size(), '0');
    return std::to_string(samplesPerSec / 1000) + "." + millis + " kHz";
}

std::string ChannelText(uint32_t channels) {
    if (channels == 1) {
        return "Mono";
    }
    if (channels == 2) {
        return "Stereo";
    }
    return std::to_string(channels) + " Channels";
}

std::string SampleFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels) {
    return RateText(samplesPerSec) + ", " + std::to_string(bitsPerSample) + " Bit, " +
           ChannelText(channels);
}

std::string LayoutText(uint32_t channels) {
    switch (channels) {
    case 4:
        return "Quad";
    case 6:
        return "5.1";
    case 8:
        return "7.1";
    // Two channels still read "Stereo" here, and five read "5 Channels".
    default:
        return ChannelText(channels);
    }
}

std::string LayoutFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels) {
    return RateText(samplesPerSec) + ", " + std::to_string(bitsPerSample) + " Bit, " +
           LayoutText(channels);
}

} // namespace sonabrix
