// What went wrong, one kind for each cause. Every error the library raises as an Error event,
// throws as an AutomationError or returns from a C function has a kind beside its number and
// text: the number and text are those callers have always seen (several causes share number 1,
// "Can't write destination file" may carry the writer's status as its number), while the kind
// tells the causes apart. Hosts branch on the kind, never on the text.
//
// The values are stable: a kind keeps its number, new kinds take new numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <sonabrix/Export.h>

namespace sonabrix {

enum class ErrorKind : int32_t {
    None = 0,
    FileMissing = 1,           // the source is no ordinary file that exists
    FormatNotSupported = 2,    // no registered source reads the file's content
    CouldNotOpenFile = 3,      // the file cannot be read, or its content as its format
    EmptySourceName = 4,       // a run without a source file
    CantOpenSource = 5,        // a run whose source could not be opened
    CantInitConversion = 6,    // no installed codec converts the source's format
    InvalidInfoId = 7,         // an INFO field id that is not four printable characters
    CantInitFormats = 8,       // the destination cannot be created in the chosen format
    OutOfMemory = 9,           // memory ran out
    CantWrite = 10,            // writing the destination failed
    ConversionInProgress = 11, // a call that a run of the same control refuses
    DestinationIsSource = 12,  // the destination names the source file
    DestinationIsFolder = 13,  // the destination is a folder
    NoDestinationFolder = 14,  // the destination's folder does not exist
    DestinationDenied = 15,    // the destination or its folder may not be written
    DestinationNameLong = 16,  // the destination's name is too long for the file system
    DestinationFull = 17,      // the destination's disk is full
    DestinationTooLarge = 18,  // the destination passes a file size limit
    CantReplace = 19,          // the complete file could not take the destination's place
    NoAudio = 20,              // the source's data decode to no audio
    CouldNotEnumCodecs = 21,   // the codec service's driver enumeration failed
    MissingObject = 22,        // a member called without the object it needs, or a NULL argument
    InvalidArgument = 23,      // an argument outside what the member takes
    SubscriptOutOfRange = 24,  // a position outside a list
    UnknownTag = 25,           // no installed format tag has the name given
    UnknownFormat = 26,        // the tag has no format of the name or fields given
    NoFormatForSource = 27,    // what was asked names no format for the source at hand
    WindowPastEnd = 28,        // the window starts at or past the source's end
    FolderNotMade = 29,        // a destination folder could not be made
    NoOutcome = 30,            // a run ended without Done, Aborted or Error
    Internal = 31,             // a fault of the library itself
    AmbiguousTag = 32,         // a tag name that is part of several tags' names and whole of none
    DestinationLinkLoop = 33,  // the destination's symbolic links lead back to themselves
    DestinationInSourceTree = 34, // a batch's destination leads to a file of its source tree
    AmbiguousFormat = 35,         // a format name that is part of several names and whole of none
    SeveralFormatsOfFields = 36,  // the fields asked for are those of several formats of the tag
    NoFormatOfFields = 37,        // the tag makes no format of the fields asked for
    FormatAndFields = 38,         // a format asked for both by its name and by its fields
    UnknownContainer = 39,        // no container writer has the name given
    InvalidWriterSetting = 40, // a container setting outside its range, or one the writer refuses
};

// What an error is about: the run's source, its destination, or neither.
enum class ErrorSubject : int32_t { None = 0, Source = 1, Destination = 2 };

// The number the kind's errors carry, and their text from the library's one table: its "{}"
// marks filled in order by `details` (a name, a reason). A value that is no kind is Internal's.
SONABRIX_API int32_t ErrorNumberOf(ErrorKind kind) noexcept;
SONABRIX_API std::string ErrorTextOf(ErrorKind kind,
                                     std::initializer_list<std::string_view> details = {});

// A stable short name of the kind ("file_missing"), for logs and the hosts that show one;
// "unknown" for a value that is no kind.
SONABRIX_API const char* ErrorKindName(ErrorKind kind) noexcept;

// The file the kind's errors are about.
SONABRIX_API ErrorSubject ErrorSubjectOf(ErrorKind kind) noexcept;

} // namespace sonabrix
