/*
 * Checks the writers' settings against their outer limits and turns option words into enum values.
 * A setting left unset passes unchecked. The check stops at the first value out of range and
 * returns the reason as text, so with several bad values the order of the tests decides which is
 * reported; an empty string means that all passed.
 */
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include <sonabrix/ContainerSettings.h>

namespace sonabrix {
namespace {

constexpr std::array<std::pair<std::string_view, BitrateMode>, 3> kModes = {{
    {"cbr", BitrateMode::CBR},
    {"abr", BitrateMode::ABR},
    {"vbr", BitrateMode::VBR},
}};
constexpr std::array<std::pair<std::string_view, OpusApplication>, 3> kApplications = {{
    {"audio", OpusApplication::Audio},
    {"voip", OpusApplication::Voip},
    {"lowdelay", OpusApplication::LowDelay},
}};

// The match is exact, case included: "cbr" is found, while "CBR" gives nullopt, as an empty name
// does.
template <typename Value, std::size_t N>
std::optional<Value> Named(const std::array<std::pair<std::string_view, Value>, N>& names,
                           std::string_view name) {
    for (const auto& [text, value] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The widest range any writer takes: Vorbis's -1 to 10 holds MP3's 0 to 9; each writer checks
// its own part of it.
constexpr double kLowestQuality = -1;
constexpr double kHighestQuality = 10;
constexpr int64_t kLowestBitrate = 500;        // Opus's floor
constexpr int64_t kHighestBitrate = 1'536'000; // past every lossy codec's ceiling

} // namespace

std::string CheckContainerSettings(const ContainerSettings& s) {
    if (s.flacLevel && (*s.flacLevel < 0 || *s.flacLevel > 8)) {
        return "FLAC level " + std::to_string(*s.flacLevel) + " is not one of 0 to 8";
    }
    // The range is written as what must hold and then negated, so NaN, for which each comparison
    // is false, is refused too.
    if (s.vbrQuality && !(std::isfinite(*s.vbrQuality) && *s.vbrQuality >= kLowestQuality &&
                          *s.vbrQuality <= kHighestQuality)) {
        char quality[32];
        // %g keeps even a huge double short, such as 1e+300, so the text fits the 32 bytes;
        // std::to_string would write out all its digits.
        std::snprintf(quality, sizeof quality, "%g", *s.vbrQuality);
        return std::string("VBR quality ") + quality + " is outside -1 to 10";
    }
    // The value is in bit/s and both limits are allowed: 128000 passes, while 128, a figure in
    // kbit/s, is refused as below 500.
    if (s.bitrate && (*s.bitrate < kLowestBitrate || *s.bitrate > kHighestBitrate)) {
        return "bitrate " + std::to_string(*s.bitrate) + " bit/s is outside " +
               std::to_string(kLowestBitrate) + " to " + std::to_string(kHighestBitrate);
    }
    // An enum can hold a number that none of its names has, for instance after a cast from an
    // integer, so the number itself is tested.
    if (s.bitrateMode &&
        (static_cast<int32_t>(*s.bitrateMode) < 1 || static_cast<int32_t>(*s.bitrateMode) > 3)) {
        return "the bitrate mode is none of CBR, ABR and VBR";
    }
    if (s.application &&
        (static_cast<int32_t>(*s.application) < 1 || static_cast<int32_t>(*s.application) > 3)) {
        return "the Opus application is none of audio, voip and lowdelay";
    }
    return {};
}

std::optional<BitrateMode> BitrateModeNamed(std::string_view name) {
    return Named(kModes, name);
}

std::optional<OpusApplication> OpusApplicationNamed(std::string_view name) {
    return Named(kApplications, name);
}

} // namespace sonabrix
