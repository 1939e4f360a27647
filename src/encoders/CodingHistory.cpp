/*
 * Turns an output format into one line of text and appends it to history bytes. The format's
 * standard tag picks the algorithm's name and also decides whether the line carries a bit rate or
 * a bit depth. No state is kept between calls.
 */
#include "encoders/CodingHistory.h"

#include <array>
#include <cstdio>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The limit itself counts as MPEG-1: 32000 gives MPEG1L3, 24000 gives MPEG2L3.
constexpr uint32_t kMpeg1Rates = 32000;

std::string Algorithm(uint16_t tag, uint32_t rate) {
    switch (tag) {
    case WAVE_FORMAT_PCM:
        return "PCM";
    case WAVE_FORMAT_IEEE_FLOAT:
        return "IEEE_FLOAT";
    case WAVE_FORMAT_ADPCM:
        return "MS_ADPCM";
    case WAVE_FORMAT_IMA_ADPCM:
        return "IMA_ADPCM";
    case WAVE_FORMAT_ALAW:
        return "ALAW";
    case WAVE_FORMAT_MULAW:
        return "MULAW";
    case WAVE_FORMAT_GSM610:
        return "GSM610";
    case WAVE_FORMAT_MPEGLAYER3:
        return rate >= kMpeg1Rates ? "MPEG1L3" : "MPEG2L3";
    default: {
        // Eight bytes hold the longest text: "0x", four digits for a 16-bit tag and the ending
        // zero make seven.
        std::array<char, 8> hex{};
        std::snprintf(hex.data(), hex.size(), "0x%04X", tag);
        return hex.data();
    }
    }
}

std::string Mode(uint16_t channels) {
    if (channels == 1) {
        return "mono";
    }
    if (channels == 2) {
        return "stereo";
    }
    return std::to_string(channels) + "-channel";
}

} // namespace

std::string CodingHistoryLine(const AudioFormat& format) {
    const uint16_t tag = format.StandardTag();
    std::string line = "A=" + Algorithm(tag, format.rate) + ",F=" + std::to_string(format.rate);
    if (tag == WAVE_FORMAT_MPEGLAYER3) {
        // Multiplied before dividing, so less is lost to rounding down: 1500 bytes/s gives 12,
        // where dividing first would give 8. 16000 bytes/s gives 128.
        line += ",B=" + std::to_string(format.byteRate * 8 / 1000);
    } else if (format.bits != 0) {
        line += ",W=" + std::to_string(format.bits);
    }
    // The version macro has to be a string literal, since it is joined to its neighbours at
    // compile time.
    line += ",M=" + Mode(format.channels) + ",T=Sonabrix " SONABRIX_VERSION "\r\n";
    return line;
}

// The history is taken by value and returned, so a caller can move it in and out without a copy.
// An empty one gets no line end first and starts with the new line itself.
std::vector<uint8_t> WithCodingHistoryLine(std::vector<uint8_t> history,
                                           const AudioFormat& format) {
    // A last line ended by LF alone counts as ended too.
    if (!history.empty() && history.back() != '\n') {
        history.push_back('\r');
        history.push_back('\n');
    }
    const std::string line = CodingHistoryLine(format);
    history.insert(history.end(), line.begin(), line.end());
    return history;
}

} // namespace sonabrix
