/*
 * Turns an error kind into its number, text, name and subject by indexing one constexpr array with
 * the kind's value. Lookups go through RowOf, which gives null outside the array; KnownRow builds
 * on it and puts the Internal row in place of null. Numbers, texts, events and exceptions come
 * through KnownRow, so they fall back to Internal, while the name and the subject have fallbacks
 * of their own. Texts pass through Filled, which puts the details in place of the marks. The table
 * is constant, so lookups share no mutable state.
 */
#include "platform/ErrorTable.h"

#include <array>

#include <sonabrix/AutomationError.h>

namespace sonabrix {
namespace {

using enum ErrorKind;
constexpr ErrorSubject Source = ErrorSubject::Source;
constexpr ErrorSubject Destination = ErrorSubject::Destination;
// Not called None: the using-declaration above already brings in ErrorKind's None, which the first
// row needs.
constexpr ErrorSubject Neither = ErrorSubject::None;

// One error's fixed facts. Both pointers refer to string literals, so they stay valid for the
// whole run and can be handed out without a copy.
struct Row {
    ErrorKind kind;
    int32_t number;
    const char* name;
    // Which file the error is about, or Neither; ErrorSubjectOf reports it, and it plays no part
    // in the text.
    ErrorSubject subject;
    // May hold {} marks, so it is passed through Filled before anyone sees it.
    const char* text;
};

// In the order of the kinds' values, so that a kind is its row's index.
constexpr std::array kTable{
    Row{None, 0, "none", Neither, ""},
    // Kept for the contract's callers, who match this text misspelt as they know it.
    Row{FileMissing, 1, "file_missing", Source, "File doen't exist"},
    Row{FormatNotSupported, 1, "format_not_supported", Source, "Format not supported"},
    Row{CouldNotOpenFile, 1, "could_not_open_file", Source, "Could not open file"},
    Row{EmptySourceName, 1, "empty_source_name", Source, "Empty source file"},
    Row{CantOpenSource, 1, "cant_open_source", Source, "Can't open source file"},
    Row{CantInitConversion, 5, "cant_init_conversion", Source, "Can't init conversion"},
    Row{InvalidInfoId, 5, "invalid_info_id", Neither, "Invalid INFO field id"},
    Row{CantInitFormats, 6, "cant_init_formats", Destination, "Can't init formats conversion"},
    Row{OutOfMemory, 7, "out_of_memory", Neither, "Out of memory"},
    Row{CantWrite, 9, "cant_write", Destination, "Can't write destination file"},
    Row{ConversionInProgress, 10, "conversion_in_progress", Neither, "Conversion in progress"},
    Row{DestinationIsSource, 11, "destination_is_source", Destination,
        "Destination is the source file"},
    Row{DestinationIsFolder, 12, "destination_is_folder", Destination, "Destination is a folder"},
    Row{NoDestinationFolder, 13, "no_destination_folder", Destination,
        "Destination folder doesn't exist"},
    Row{DestinationDenied, 14, "destination_denied", Destination,
        "Destination can't be written: permission denied"},
    Row{DestinationNameLong, 15, "destination_name_long", Destination, "Destination name too long"},
    Row{DestinationFull, 16, "destination_full", Destination, "Destination disk is full"},
    Row{DestinationTooLarge, 17, "destination_too_large", Destination,
        "Destination file too large"},
    Row{CantReplace, 18, "cant_replace", Destination, "Can't replace destination file"},
    Row{NoAudio, 19, "no_audio", Source, "Source data decodes to no audio"},
    Row{CouldNotEnumCodecs, 25, "could_not_enum_codecs", Neither, "Could not enum codecs."},
    Row{MissingObject, 91, "missing_object", Neither,
        "Object variable or With block variable not set"},
    Row{InvalidArgument, 5, "invalid_argument", Neither, "Invalid procedure call or argument"},
    Row{SubscriptOutOfRange, 9, "subscript_out_of_range", Neither, "Subscript out of range"},
    Row{UnknownTag, 5, "unknown_tag", Neither, "no installed tag is named \"{}\""},
    Row{UnknownFormat, 5, "unknown_format", Neither, "tag \"{}\" has no format \"{}\""},
    Row{NoFormatForSource, 1, "no_format_for_source", Source,
        "the options name no format for a source of {}"},
    Row{WindowPastEnd, 1, "window_past_end", Source,
        "the window's start is at or past the end: it lasts {} s"},
    Row{FolderNotMade, 13, "folder_not_made", Destination, "Destination folder can't be made: {}"},
    Row{NoOutcome, 1, "no_outcome", Neither, "The run ended without an outcome"},
    Row{Internal, 51, "internal", Neither, "Internal error"},
    Row{AmbiguousTag, 5, "ambiguous_tag", Neither,
        "\"{}\" is part of the names of several tags; name one whole or by its alias: {}"},
    Row{DestinationLinkLoop, 20, "destination_link_loop", Destination,
        "Destination is a loop of symbolic links"},
    Row{DestinationInSourceTree, 11, "destination_in_source_tree", Destination,
        "Destination is a file of the source tree: {}"},
    Row{AmbiguousFormat, 5, "ambiguous_format", Neither,
        "\"{}\" is part of several formats of tag \"{}\"; name one whole, or by its fields: {}"},
    Row{SeveralFormatsOfFields, 5, "several_formats_of_fields", Neither,
        "several formats of tag \"{}\" have {}; give more fields, or a format by its name: {}"},
    Row{NoFormatOfFields, 5, "no_format_of_fields", Neither, "tag \"{}\" makes no format of {}"},
    Row{FormatAndFields, 5, "format_and_fields", Neither,
        "a format is named by its name or by its fields, not by both"},
    Row{UnknownContainer, 5, "unknown_container", Neither,
        "no container is named \"{}\"; the containers are: {}"},
    Row{InvalidWriterSetting, 5, "invalid_writer_setting", Neither,
        "invalid container setting: {}"},
};

// Compares each row's kind with its position at compile time. A row inserted or moved out of step
// stops the build; without this, RowOf would silently give another kind's number and text. It
// checks only the rows present, so a kind added after the last one without a row still compiles
// and is handled as unknown.
constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].kind) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InKindOrder(), "the rows follow the kinds' values");

// The bounds check makes any value cast to ErrorKind acceptable here: one past the last row gives
// null, and each caller picks its own fallback.
const Row* RowOf(ErrorKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    return index < kTable.size() ? &kTable[index] : nullptr;
}

// Copies the text piece by piece, swapping each mark for the next detail. With the text 'tag "{}"
// has no format "{}"' and the details A and B, the result is 'tag "A" has no format "B"'. Details
// beyond the last mark are ignored. Only the table's text is searched, so a {} inside a detail,
// such as a file name, is copied as it stands.
std::string Filled(std::string_view text, std::initializer_list<std::string_view> details) {
    std::string out;
    const auto* detail = details.begin();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find("{}", at);
        // When no mark is left, mark is npos and the length is huge; substr cuts it to the rest of
        // the text, so the tail is appended before the loop ends.
        out.append(text.substr(at, mark - at));
        if (mark == std::string_view::npos) {
            break;
        }
        if (detail != details.end()) {
            out.append(*detail++);
        }
        // Steps over the two characters of the mark, whether or not a detail was there to fill it.
        at = mark + 2;
    }
    return out;
}

// Never fails: Internal has a row of its own, so the second lookup can't give null. Removing that
// row would break this.
const Row& KnownRow(ErrorKind kind) noexcept {
    const Row* row = RowOf(kind);
    return row != nullptr ? *row : *RowOf(Internal);
}

} // namespace

int32_t ErrorNumberOf(ErrorKind kind) noexcept {
    return KnownRow(kind).number;
}

std::string ErrorTextOf(ErrorKind kind, std::initializer_list<std::string_view> details) {
    return Filled(KnownRow(kind).text, details);
}

ErrorEvent ErrorOf(ErrorKind kind, std::initializer_list<std::string_view> details) {
    const Row& row = KnownRow(kind);
    // Takes the kind from the row, not from the argument, so an unknown kind is reported as
    // Internal and agrees with the number and text beside it.
    return {row.kind, row.number, Filled(row.text, details)};
}

void Throw(ErrorKind kind, std::initializer_list<std::string_view> details) {
    const ErrorEvent e = ErrorOf(kind, details);
    throw AutomationError(e.kind, e.number, e.text);
}

// Takes no details, so any marks in the kind's text simply vanish. The kind is stored from the
// row, as in ErrorOf.
AutomationError::AutomationError(ErrorKind kind)
    : std::runtime_error(ErrorTextOf(kind)), kind_(KnownRow(kind).kind),
      number_(ErrorNumberOf(kind)) {}

// Doesn't fall back to Internal: a value without a row is named "unknown", which keeps it distinct
// from a real internal error.
const char* ErrorKindName(ErrorKind kind) noexcept {
    const Row* row = RowOf(kind);
    return row != nullptr ? row->name : "unknown";
}

ErrorSubject ErrorSubjectOf(ErrorKind kind) noexcept {
    const Row* row = RowOf(kind);
    return row != nullptr ? row->subject : Neither;
}

} // namespace sonabrix
