/*
 * Matches text against the names of format tags and formats, without regard to case except in the
 * search for the nearest name. The distinct tags come from a list of formats; a search among them
 * tries whole names and aliases before it accepts names that merely contain the text. Formats are
 * compared by their comma-separated parts, and a misspelt word is measured against known names by
 * counting edits. Nothing is kept between calls.
 */
#include <algorithm>
#include <cctype>
#include <numeric>

#include <sonabrix/TagNames.h>

namespace sonabrix {
namespace {

constexpr std::size_t kMostEdits = 2;

std::string Folded(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The second argument must be folded already; only the name is folded here.
bool Holds(std::string_view name, std::string_view folded) {
    return !name.empty() && Folded(name).find(folded) != std::string::npos;
}

// The comma-separated parts of a name, without the spaces around them, folded.
std::vector<std::string> Parts(std::string_view text) {
    std::vector<std::string> parts;
    // Commas separate, so "stereo," gives "stereo" and an empty part, and empty text gives one
    // empty part.
    for (std::size_t begin = 0;;) {
        const auto comma = text.find(',', begin);
        auto part = text.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
        parts.push_back(Folded(part));
        if (comma == std::string_view::npos) {
            return parts;
        }
        begin = comma + 1;
    }
}

// Insertions, deletions and substitutions from a to b.
std::size_t Edits(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // A single row serves the whole table: diagonal saves the previous row's value at j - 1,
        // which the loop has already overwritten. "mp2" to "mp3" ends at 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::vector<TagName> ListedTags(std::span<const FormatChoice> listed) {
    std::vector<TagName> tags;
    for (const FormatChoice& f : listed) {
        if (std::ranges::find(tags, f.tagName, &TagName::name) == tags.end()) {
            tags.push_back({f.tagName, f.tagAlias});
        }
    }
    return tags;
}

std::optional<TagName> TagNamed(std::span<const TagName> tags, std::string_view text) {
    const std::string wanted = Folded(text);
    if (wanted.empty()) {
        return std::nullopt;
    }
    const auto it = std::ranges::find_if(tags, [&](const TagName& t) {
        return Folded(t.name) == wanted || (!t.alias.empty() && Folded(t.alias) == wanted);
    });
    return it == tags.end() ? std::nullopt : std::optional(*it);
}

std::vector<TagName> TagsNamed(std::span<const TagName> tags, std::string_view text) {
    // A whole match wins alone: "pcm" gives the tag called PCM without also giving "IMA ADPCM",
    // which contains it.
    if (auto whole = TagNamed(tags, text)) {
        return {std::move(*whole)};
    }
    const std::string wanted = Folded(text);
    std::vector<TagName> found;
    if (wanted.empty()) {
        return found;
    }
    std::ranges::copy_if(tags, std::back_inserter(found), [&](const TagName& t) {
        return Holds(t.name, wanted) || Holds(t.alias, wanted);
    });
    return found;
}

std::vector<std::string> FormatsNamed(std::span<const std::string> formats, std::string_view text) {
    const std::string wanted = Folded(text);
    const auto wantedParts = Parts(text);
    if (std::ranges::any_of(wantedParts, &std::string::empty)) {
        return {};
    }
    std::vector<std::string> found;
    for (const auto& f : formats) {
        // An exact name drops the partial matches collected before it.
        if (Folded(f) == wanted) {
            return {f};
        }
        const auto parts = Parts(f);
        // Parts must be equal, in any order: "stereo, 16 bit" finds "44.100 kHz, 16 Bit, Stereo",
        // but "16" does not.
        if (std::ranges::all_of(wantedParts, [&](const std::string& w) {
                return std::ranges::find(parts, w) != parts.end();
            })) {
            found.push_back(f);
        }
    }
    return found;
}

std::optional<std::string> NearestName(std::string_view word, std::span<const std::string> names) {
    std::optional<std::string> best;
    // Starting one above the limit lets two edits pass and three fail.
    std::size_t fewest = kMostEdits + 1;
    for (const auto& name : names) {
        const bool begins = !word.empty() && (name.starts_with(word) || word.starts_with(name));
        const std::size_t edits = begins ? 0 : Edits(word, name);
        // The strict comparison keeps the earlier of two equally near names.
        if (edits < fewest) {
            fewest = edits;
            best = name;
        }
    }
    return best;
}

} // namespace sonabrix
