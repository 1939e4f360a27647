/*
 * Builds the constant bit rate formats from two bit rate tables and the list of MPEG sample rates.
 * Mp3BitRates picks the table for a rate, and both the standard-rate test and the enumeration go
 * through it, so they agree on what exists. Each format pairs a record with its display name.
 */
#include "codecs/mp3/Mp3StandardFormats.h"

#include <algorithm>
#include <array>

#include <sonabrix/Names.h>

#include "codecs/mp3/Mp3Format.h"

namespace sonabrix {
namespace {

constexpr std::array<uint32_t, 14> kMpeg1 = {32,  40,  48,  56,  64,  80,  96,
                                             112, 128, 160, 192, 224, 256, 320};
constexpr std::array<uint32_t, 14> kMpeg2 = {8,  16, 24, 32,  40,  48,  56,
                                             64, 80, 96, 112, 128, 144, 160};
// LAME takes a higher bit rate at these rates but encodes 64 kbit/s frames.
constexpr std::size_t kMpeg25Count = 8;

} // namespace

std::span<const uint32_t> Mp3BitRates(uint32_t rate) {
    if (!IsMpegRate(rate)) {
        return {};
    }
    if (IsMpeg1Rate(rate)) {
        return kMpeg1;
    }
    // 12000 Hz ends at 64, the eighth entry of the shared table, while 16000 Hz goes on to 160.
    return rate >= 16000 ? std::span<const uint32_t>(kMpeg2)
                         : std::span<const uint32_t>(kMpeg2).first(kMpeg25Count);
}

bool IsMp3StandardBitRate(uint32_t rate, uint32_t kbps) {
    const auto rates = Mp3BitRates(rate);
    // At a rate that is not an MPEG rate the span is empty, so find returns end and the answer is
    // false.
    return std::find(rates.begin(), rates.end(), kbps) != rates.end();
}

std::string Mp3FormatName(uint32_t kbps, uint32_t rate, uint16_t channels) {
    return std::to_string(kbps) + " kBit/s, " + RateText(rate) + ", " + ChannelText(channels);
}

FormatInfo Mp3StandardFormat(uint32_t rate, uint16_t channels, uint32_t kbps) {
    return {Mp3Record(rate, channels, kbps), Mp3FormatName(kbps, rate, channels)};
}

std::vector<FormatInfo> Mp3StandardFormats() {
    std::vector<FormatInfo> out;
    for (const uint32_t rate : kMpegRates) {
        for (const uint32_t kbps : Mp3BitRates(rate)) {
            for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                out.push_back(Mp3StandardFormat(rate, channels, kbps));
            }
        }
    }
    return out;
}

} // namespace sonabrix
