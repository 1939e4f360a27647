// How hard the searching encoders (IMA ADPCM, Microsoft ADPCM) work for closeness to the source.
// Every setting writes standard blocks that every decoder reads; they differ in how many
// codings a block is given before one is kept.
//
// Hosts name a quality by kEncoderQualityNames ("fast", "default", "best"): the command line's
// --quality, Python's Control.search_quality and the tests take the names from this one table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sonabrix {

enum class EncoderQuality {
    Fast,    // the narrowest search, in a little over half the time of Default
    Default, // at least as close as ffmpeg's, sox's and libsndfile's encoders on every kind of
             // signal, in no more time than the fastest of them
    Best,    // the widest search, for archives, in two to three times the time of Default
};

struct EncoderQualityName {
    std::string_view name;
    EncoderQuality quality;
};

// Every quality with its name, from the narrowest search to the widest.
inline constexpr std::array<EncoderQualityName, 3> kEncoderQualityNames = {{
    {"fast", EncoderQuality::Fast},
    {"default", EncoderQuality::Default},
    {"best", EncoderQuality::Best},
}};

// The quality named exactly `name` (letter case included), or nullopt.
constexpr std::optional<EncoderQuality> EncoderQualityNamed(std::string_view name) {
    for (const auto& entry : kEncoderQualityNames) {
        if (entry.name == name) {
            return entry.quality;
        }
    }
    return std::nullopt;
}

// The name of `quality`: "fast", "default" or "best".
constexpr std::string_view EncoderQualityNameOf(EncoderQuality quality) {
    for (const auto& entry : kEncoderQualityNames) {
        if (entry.quality == quality) {
            return entry.name;
        }
    }
    return {};
}

// The names for a message, each between `quote`s: "fast, default or best".
inline std::string EncoderQualityChoices(std::string_view quote = {}) {
    std::string text;
    for (std::size_t i = 0; i < kEncoderQualityNames.size(); ++i) {
        text += i == 0 ? "" : i + 1 == kEncoderQualityNames.size() ? " or " : ", ";
        text.append(quote).append(kEncoderQualityNames[i].name).append(quote);
    }
    return text;
}

} // namespace sonabrix
