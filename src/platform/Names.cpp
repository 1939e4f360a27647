/*
 * Matches names by part or whole, and writes and reads back the text that describes a sample
 * format. The writers build a name from rate, bits and channels; ReadNamedFields takes the same
 * pieces off the front in the same order, so a change to the wording on one side must be made on
 * the other.
 */
#include <utility>

#include <sonabrix/Names.h>

namespace sonabrix {

std::string TrimAtNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

bool NameContains(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

bool NameBegins(std::string_view name, std::string_view text) {
    // substr cuts at the name's end, so a name shorter than the text compares unequal; an empty
    // text begins every name.
    return name.substr(0, text.size()) == text;
}

// Tells whether this name is a better or equal find than those before it. Once a name has matched
// whole, names that merely contain the wanted text are refused.
bool NameSearch::Takes(std::string_view name) {
    // An empty text is found in every name, so it is turned away first.
    if (wanted_.empty() || !NameContains(name, wanted_)) {
        return false;
    }
    // Cut at the NUL so that padding from a fixed text area doesn't hide a whole match.
    const bool exact = TrimAtNul(name) == wanted_;
    if (exact_ && !exact) {
        return false;
    }
    exact_ = exact_ || exact;
    return true;
}

std::optional<std::string> PickName(const std::vector<std::string>& names,
                                    const std::string& wanted) {
    NameSearch search(wanted);
    std::optional<std::string> picked;
    for (const auto& name : names) {
        if (search.Takes(name)) {
            // A later taken name replaces an earlier one. Wanting "PCM", the list "ADPCM", "PCM"
            // gives "PCM", and so does the reverse order; among equal matches the last wins.
            picked = name;
        }
    }
    return picked;
}

std::string RateText(uint32_t samplesPerSec) {
    // Integer digits, so that no rate is ever shown rounded.
    std::string millis = std::to_string(samplesPerSec % 1000);
    // Pads to three digits: 11025 leaves 25, which becomes "025" and gives "11.025 kHz".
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
    default:
        return ChannelText(channels);
    }
}

std::string LayoutFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels) {
    return RateText(samplesPerSec) + ", " + std::to_string(bitsPerSample) + " Bit, " +
           LayoutText(channels);
}

namespace {

// Up to maxDigits digits at the front of text, consumed; nothing without one.
std::optional<uint32_t> TakeNumber(std::string_view& text, std::size_t maxDigits) {
    std::size_t n = 0;
    uint32_t value = 0;
    // The digit limit also keeps value from overflowing; callers here ask for at most 5.
    while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[n] - '0');
        ++n;
    }
    if (n == 0) {
        return std::nullopt;
    }
    text.remove_prefix(n);
    return value;
}

// Takes the part off the front only if it is there; otherwise text is left untouched.
bool TakeText(std::string_view& text, std::string_view part) {
    if (text.substr(0, part.size()) != part) {
        return false;
    }
    text.remove_prefix(part.size());
    return true;
}

// The channel count a name's last part gives, 0 for a text no name ends in.
uint32_t ChannelsNamed(std::string_view text) {
    constexpr std::pair<std::string_view, uint32_t> kWords[] = {
        {"Mono", 1}, {"Stereo", 2}, {"Quad", 4}, {"5.1", 6}, {"7.1", 8}};
    for (const auto& [word, channels] : kWords) {
        if (text == word) {
            return channels;
        }
    }
    const auto count = TakeNumber(text, 5);
    // The rest must be exactly " Channels", so trailing text gives 0, as does a count above 65535.
    return count && *count <= 0xFFFF && text == " Channels" ? *count : 0;
}

} // namespace

// "44.100 kHz, 16 Bit, Stereo" gives 44100, 16 and 2. An unknown channel part doesn't fail the
// read; it gives 0 channels.
std::optional<NamedFields> ReadNamedFields(std::string_view name) {
    const auto kilo = TakeNumber(name, 3);
    if (!kilo || !TakeText(name, ".")) {
        return std::nullopt;
    }
    const std::size_t before = name.size();
    const auto millis = TakeNumber(name, 3);
    // Exactly three digits are required: "44.1 kHz" would otherwise be read as 44001.
    if (!millis || before - name.size() != 3 || !TakeText(name, " kHz, ")) {
        return std::nullopt;
    }
    const auto bits = TakeNumber(name, 2);
    if (!bits || !TakeText(name, " Bit, ")) {
        return std::nullopt;
    }
    return NamedFields{*kilo * 1000 + *millis, *bits, ChannelsNamed(name)};
}

} // namespace sonabrix
