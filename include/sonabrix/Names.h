// How the names of tags and formats are made and compared: by the library's own codecs and
// searches, and by hosts that want to name or pick a format as the library does. Name texts may
// come as whole fixed-size areas, NUL-padded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sonabrix/Export.h>

namespace sonabrix {

// The text before the first NUL character, or the whole text when it has none.
SONABRIX_API std::string TrimAtNul(std::string_view text);

// Whether `name` holds `part` anywhere, byte for byte (case counts; NULs are characters too).
SONABRIX_API bool NameContains(std::string_view name, std::string_view part);

// Whether `name` begins with `text`, byte for byte.
SONABRIX_API bool NameBegins(std::string_view name, std::string_view text);

// A search through names offered in order for the one meant by a wanted text: the last name
// that contains the text, unless a name is the text exactly (up to its first NUL); from the
// first exact name on only exact names are taken.
class SONABRIX_API NameSearch {
public:
    explicit NameSearch(std::string wanted) : wanted_(std::move(wanted)) {}

    // Whether `name` becomes the pick; an empty wanted text takes nothing.
    bool Takes(std::string_view name);
    bool FoundExact() const { return exact_; }

private:
    std::string wanted_;
    bool exact_ = false;
};

// The name of `names` a NameSearch for `wanted` takes, or nothing.
SONABRIX_API std::optional<std::string> PickName(const std::vector<std::string>& names,
                                                 const std::string& wanted);

// Format names in the style the codec service's callers search for ("44.100 kHz, 16 Bit,
// Stereo"), the same in every codec.

// The rate in kHz with three decimals: "8.000 kHz", "44.100 kHz".
SONABRIX_API std::string RateText(uint32_t samplesPerSec);

// "Mono", "Stereo", and "6 Channels" for more than two.
SONABRIX_API std::string ChannelText(uint32_t channels);

// "44.100 kHz, 16 Bit, Stereo".
SONABRIX_API std::string SampleFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample,
                                          uint32_t channels);

// The speaker layout of the standard multichannel formats: "Quad", "5.1" and "7.1" for 4, 6 and
// 8 channels, ChannelText otherwise.
SONABRIX_API std::string LayoutText(uint32_t channels);

// "48.000 kHz, 24 Bit, 5.1": the name of a standard format of the surround layouts and of the
// depths and rates added beside the first ones.
SONABRIX_API std::string LayoutFormatName(uint32_t samplesPerSec, uint32_t bitsPerSample,
                                          uint32_t channels);

// The fields of a name in the style of SampleFormatName and LayoutFormatName ("22.222 kHz, 24
// Bit, ..."), for rates from 1 to 999.999 kHz; nothing when the rate and bits are not there.
// The channels are those of the name's last part as ChannelText and LayoutText write it
// ("Mono", "Quad", "9 Channels"), 0 for any other text: a driver still compares the whole name
// with the one it makes of them, so "2 Channels" names no format.
struct NamedFields {
    uint32_t samplesPerSec = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
};
SONABRIX_API std::optional<NamedFields> ReadNamedFields(std::string_view name);

} // namespace sonabrix
