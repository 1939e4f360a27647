// The one rule by which hosts name tags and formats, over the names the catalogue lists: a tag
// by its whole name or its alias (the short name its codec's row gives it: "ima" for "IMA
// ADPCM"), a format by its whole name, each in any letter case, which names that one even where
// other names contain it. What names none is not guessed at: the near misses (names of which the
// text is a part, a word a few edits away) are for a host to show, from the functions here, so
// that every host suggests alike. The control's own SetFormat keeps its contract's search.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sonabrix/Export.h>
#include <sonabrix/FormatChooser.h>

namespace sonabrix {

struct TagName {
    std::string name;  // the whole name the catalogue lists: "IMA ADPCM"
    std::string alias; // the codec row's short name: "ima"; empty for a tag without one
    bool operator==(const TagName&) const = default;
};

// The tags of the listed formats, each once, in listing order.
SONABRIX_API std::vector<TagName> ListedTags(std::span<const FormatChoice> listed);

// The tag whose whole name or alias `text` is, letter case aside; nothing otherwise.
SONABRIX_API std::optional<TagName> TagNamed(std::span<const TagName> tags, std::string_view text);

// The tags `text` names: the one TagNamed gives, else every tag whose name or alias holds it
// (letter case aside), for a host to take when it is one and to list when several.
SONABRIX_API std::vector<TagName> TagsNamed(std::span<const TagName> tags, std::string_view text);

// The formats `text` names: the one whose whole name it is, else every format that has each
// comma-separated part of the text as one of its own parts ("Mono", "8 Bit, Mono" and
// "8.000 kHz" name parts; "8.000 kHz" is no part of "48.000 kHz, 16 Bit, Mono"); letter case
// aside.
SONABRIX_API std::vector<std::string> FormatsNamed(std::span<const std::string> formats,
                                                   std::string_view text);

// The name closest to `word` by the edits that turn one into the other, when it is close enough
// (two edits, or one of them is the other's beginning); nothing otherwise: "convrt" for
// "convert".
SONABRIX_API std::optional<std::string> NearestName(std::string_view word,
                                                    std::span<const std::string> names);

} // namespace sonabrix
