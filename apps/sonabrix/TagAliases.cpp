/*
 * Finds a tag's whole name by a linear search of a fixed table of pairs; the match is exact, case
 * included, so "IMA ADPCM" gives "ima" but "ima adpcm" gives an empty string.
 */
#include "TagAliases.h"

#include <algorithm>
#include <utility>

namespace sonabrix::cli {
namespace {

constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"PCM", "pcm"},          {"IEEE Float", "float"},
    {"IMA ADPCM", "ima"},    {"Microsoft ADPCM", "msadpcm"},
    {"CCITT A-Law", "alaw"}, {"CCITT u-Law", "ulaw"},
    {"GSM 6.10", "gsm"},     {"MPEG Layer-3", "mp3"},
};

} // namespace

std::string AliasOf(std::string_view tagName) {
    const auto* it =
        std::ranges::find(kAliases, tagName, &std::pair<std::string_view, std::string_view>::first);
    return it == std::end(kAliases) ? std::string() : std::string(it->second);
}

} // namespace sonabrix::cli
