/*
 * Resolves typed text against a list of tags or formats without regard to letter case. Both
 * lookups share one search that takes two tests, a whole match that settles the answer alone and a
 * partial match that collects candidates, and they differ only in those tests and in what text
 * they refuse beforehand. Results keep the spelling and order of the given list; an empty result
 * means that nothing matched.
 */
#include "NameMatching.h"

#include <algorithm>
#include <cctype>

#include "TagAliases.h"

namespace sonabrix::cli {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string Folded(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The comma-separated parts of a name, without the spaces around them, folded.
std::vector<std::string> Parts(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t begin = 0;;) {
        const auto comma = text.find(',', begin);
        auto part = text.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
        // Empty parts are kept: "Mono," gives "mono" and "", and an empty text gives one empty
        // part. FormatsNamed relies on this to refuse such text.
        parts.push_back(Folded(part));
        if (comma == std::string_view::npos) {
            return parts;
        }
        begin = comma + 1;
    }
}

// The one name `whole` takes, else every name `partial` takes.
template <typename Whole, typename Partial>
std::vector<std::string> Named(const std::vector<std::string>& names, Whole whole,
                               Partial partial) {
    std::vector<std::string> found;
    for (const auto& n : names) {
        if (whole(n)) {
            // A whole match returns at once and discards partial matches found earlier, so its
            // place in the list does not matter.
            return {n};
        }
        if (partial(n)) {
            found.push_back(n);
        }
    }
    return found;
}

} // namespace

std::vector<std::string> TagsNamed(const std::vector<std::string>& tags, std::string_view text) {
    const std::string wanted = Folded(text);
    // An empty text is contained in every name, so without this check it would select all tags.
    if (wanted.empty()) {
        return {};
    }
    // The alias is compared as AliasOf returns it, against lower-cased text, so an alias with
    // capitals would not match here.
    return Named(
        tags, [&](const std::string& t) { return Folded(t) == wanted || AliasOf(t) == wanted; },
        [&](const std::string& t) {
            return Folded(t).find(wanted) != std::string::npos ||
                   (!AliasOf(t).empty() && AliasOf(t).find(wanted) != std::string::npos);
        });
}

std::vector<std::string> FormatsNamed(const std::vector<std::string>& formats,
                                      std::string_view text) {
    const std::string wanted = Folded(text);
    const auto wantedParts = Parts(text);
    if (std::ranges::any_of(wantedParts, &std::string::empty)) {
        return {};
    }
    return Named(
        formats, [&](const std::string& f) { return Folded(f) == wanted; },
        [&](const std::string& f) {
            const auto parts = Parts(f);
            // The order of parts is free: "mono, 8 bit" finds "8.000 kHz, 8 Bit, Mono", but "bit"
            // alone finds nothing because parts must be equal.
            return std::ranges::all_of(wantedParts, [&](const std::string& w) {
                return std::ranges::find(parts, w) != parts.end();
            });
        });
}

} // namespace sonabrix::cli
