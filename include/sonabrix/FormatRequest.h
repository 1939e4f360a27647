// The one rule by which every host chooses a run's output format from what its user names: a
// tag by its whole name or alias (else the one tag the text is part of), a format under it by
// its whole name or by exact fields, the source's shape where nothing is named.
//
//     FormatRequest request;
//     request.tag = "ima";                 // IMA ADPCM
//     request.rate = 8000;                 // at 8 kHz, the source's channels
//     const auto shape = AudioFormat::FromRecord(control.SourceFormat());
//     const auto result = control.ChooseFormat(request, shape);
//     if (const auto* refused = std::get_if<FormatRefusal>(&result)) {
//         show(refused->text, refused->formats); // what names several or none, and the choices
//     }
//
// Nothing is printed: a refusal comes back as a value (its kind, number and text from the
// library's error table, and what it lists) for the host to show in its own words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <sonabrix/AudioFormat.h>
#include <sonabrix/ErrorKind.h>
#include <sonabrix/Export.h>
#include <sonabrix/FormatChooser.h>
#include <sonabrix/TagNames.h>

namespace sonabrix {

// Output fields asked for; each one given must be matched exactly.
struct FormatFields {
    std::optional<uint32_t> rate;     // frames per second
    std::optional<uint32_t> channels; // samples in one frame
    std::optional<uint32_t> bits;     // bits of each stored sample
    std::optional<uint64_t> bitrate;  // average bits per second (the record's byte rate x 8)

    bool Any() const { return rate || channels || bits || bitrate; }
    bool operator==(const FormatFields&) const = default;
};

// What a host's user asked for. Nothing named: PCM (IEEE float for a float source) of the
// source's rate, channels and bits. A tag alone: the format the tag suggests for 16-bit PCM of
// the source's rate and channels. A format is named by its name or by fields, not both; fields
// not given are the source's (bits only where the tag holds the source's depth: PCM and float).
struct FormatRequest {
    std::optional<std::string> tag;    // PCM where none is given
    std::optional<std::string> format; // its whole name, or whole comma parts of one name
    FormatFields fields;
};

// How a chosen format was found.
enum class ChosenBy : int32_t {
    FormatName = 1,    // the format named
    Fields = 2,        // the fields asked for, the source's filling in the rest
    SourceShape = 3,   // nothing asked for: the source's rate, channels and bits
    TagSuggestion = 4, // a tag alone: the first format it suggests for the source
};

struct ChosenFormat {
    AudioFormat format;
    std::string tagName;    // the catalogue's whole name of its tag
    std::string formatName; // the catalogue's name of the format, or the one it was made under
    ChosenBy how = ChosenBy::FormatName;
};

// Why a request names no format. kind, number and text are the error the library's table
// gives for the cause (as AutomationError and the C interface report it); the rest is what a
// host shows beside it.
struct FormatRefusal {
    ErrorKind kind = ErrorKind::None;
    int32_t number = 0;
    std::string text;
    // The tag's whole name the request came to; empty where the tag named none or several.
    std::string tagName;
    // UnknownTag: every installed tag; AmbiguousTag: the tags the text is part of.
    std::vector<TagName> tags;
    // UnknownFormat, NoFormatOfFields: every format of the tag; AmbiguousFormat: the formats the
    // name is part of; SeveralFormatsOfFields: those the fields match.
    std::vector<std::string> formats;
    // SeveralFormatsOfFields: the fields asked for; NoFormatOfFields: with the source's filling
    // in (its bits left out where the tag's own depth was looked for); NoFormatForSource: the
    // source's rate and channels the tag suggests nothing for.
    FormatFields fields;
};

using FormatChoiceResult = std::variant<ChosenFormat, FormatRefusal>;

// The tag of the listed formats that `text` names (TagsNamed: its whole name or alias, else the
// one tag it is part of), or the refusal (UnknownTag or AmbiguousTag) with the tags it lists:
// the first step of ChooseFormat, for hosts that take a tag alone.
SONABRIX_API std::variant<TagName, FormatRefusal> NamedTag(std::span<const FormatChoice> listed,
                                                           const std::string& text);

// "8000 Hz, 2 channels, 16 bits, 128 kbit/s": the fields given, as the table's texts name them.
SONABRIX_API std::string FieldsText(const FormatFields& fields);

} // namespace sonabrix
