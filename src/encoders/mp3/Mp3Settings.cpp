/*
 * Checks MP3 settings and derives them from the general container settings. Mp3SettingsProblem
 * holds the rules for each mode and returns an empty string when they are met. Mp3SettingsFrom
 * chooses the mode, converts bit/s to kbit/s and ends with that same check, so both ways in obey
 * the same limits.
 */
#include "encoders/mp3/Mp3Settings.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sonabrix {
namespace {

// The bit rates MPEG-1, 2 and 2.5 Layer III frames have between them.
constexpr std::array<int32_t, 18> kCbrRates = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                               96, 112, 128, 144, 160, 192, 224, 256, 320};

std::string CbrRateList() {
    std::string list;
    for (const int32_t rate : kCbrRates) {
        list += (list.empty() ? "" : ", ") + std::to_string(rate);
    }
    return list;
}

} // namespace

std::string Mp3SettingsProblem(const Mp3Settings& settings) {
    switch (settings.mode) {
    case Mp3Mode::Cbr:
        if (std::ranges::find(kCbrRates, settings.kbps) == kCbrRates.end()) {
            return "MP3 CBR bitrate " + std::to_string(settings.kbps) + " kbit/s is not one of " +
                   CbrRateList();
        }
        return {};
    case Mp3Mode::Abr:
        // The bit rate is only an average here, so it need not be one a frame can have: 133 passes
        // as ABR and is refused as CBR.
        if (settings.kbps < 8 || settings.kbps > 320) {
            return "MP3 ABR bitrate " + std::to_string(settings.kbps) +
                   " kbit/s is not between 8 and 320";
        }
        return {};
    case Mp3Mode::Vbr:
        // 0 stands for no ceiling; any other value has to be a rate from the table.
        if (settings.maxKbps != 0 &&
            std::ranges::find(kCbrRates, settings.maxKbps) == kCbrRates.end()) {
            return "MP3 VBR ceiling " + std::to_string(settings.maxKbps) +
                   " kbit/s is not one of " + CbrRateList();
        }
        // Written so that NaN fails too.
        if (!(settings.quality >= 0 && settings.quality < 10)) {
            std::array<char, 32> text{};
            std::snprintf(text.data(), text.size(), "%g", settings.quality);
            return "MP3 VBR quality " + std::string(text.data()) +
                   " is not from 0 to 9 (as lame -V0 .. -V9)";
        }
        return {};
    }
    // Reached only when mode holds a value outside the enumeration.
    return "MP3 mode is not CBR, ABR or VBR";
}

// Settings are returned even when there is a problem, so the caller has to look at `problem`
// before using them.
Mp3Settings Mp3SettingsFrom(const ContainerSettings& settings, std::string& problem) {
    problem.clear();
    Mp3Settings mp3;
    // Without a stated mode, a bit rate means CBR and no bit rate means VBR.
    const BitrateMode mode =
        settings.bitrateMode.value_or(settings.bitrate ? BitrateMode::CBR : BitrateMode::VBR);
    mp3.mode = mode == BitrateMode::CBR   ? Mp3Mode::Cbr
               : mode == BitrateMode::ABR ? Mp3Mode::Abr
                                          : Mp3Mode::Vbr;
    mp3.quality = settings.vbrQuality.value_or(mp3.quality);
    if (settings.bitrate) {
        const int64_t bps = *settings.bitrate;
        // 128000 gives 128, while 128500 is refused rather than rounded. The upper limit is tested
        // before the value is narrowed to 32 bits. In VBR mode the rate becomes the ceiling, not
        // the target.
        if (bps % 1000 != 0 || bps / 1000 > 320) {
            problem = "MP3 bitrate " + std::to_string(bps) +
                      " bit/s is not a whole number of kbit/s up to 320";
            return mp3;
        }
        (mp3.mode == Mp3Mode::Vbr ? mp3.maxKbps : mp3.kbps) = static_cast<int32_t>(bps / 1000);
    }
    // Catches what the conversion lets through: 100000 bit/s is a whole 100 kbit/s but no CBR
    // rate.
    problem = Mp3SettingsProblem(mp3);
    return mp3;
}

} // namespace sonabrix
