// The kinds of the C errors and the library's version.
#include <sonabrix/ErrorKind.h>
#include <sonabrix/sonabrix.h>

#include "capi/CControl.h"
#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::ErrorKind;
using namespace sonabrix::capi;

namespace {

// Brings both sides to int, as a scoped enum does not compare with a C constant by itself;
// constexpr lets the static_assert below call it.
constexpr bool Same(int c, ErrorKind kind) {
    return c == static_cast<int>(kind);
}

// sbx_version answers with the library's number, while a host compiles in the header's. A build in
// which the two differ stops here.
static_assert(SBX_VERSION == SONABRIX_VERSION_NUMBER, "the C header names the project's version");
// The entries below cast between ErrorKind and int32_t with no table in between, so each C
// constant must hold the number of its library kind. Renumbering one side alone fails here. Just
// the listed pairs are compared: a kind added to both sides needs its own line, or a mismatch
// would pass unnoticed.
static_assert(Same(SBX_KIND_NONE, ErrorKind::None) &&
                  Same(SBX_KIND_FILE_MISSING, ErrorKind::FileMissing) &&
                  Same(SBX_KIND_FORMAT_NOT_SUPPORTED, ErrorKind::FormatNotSupported) &&
                  Same(SBX_KIND_COULD_NOT_OPEN_FILE, ErrorKind::CouldNotOpenFile) &&
                  Same(SBX_KIND_EMPTY_SOURCE_NAME, ErrorKind::EmptySourceName) &&
                  Same(SBX_KIND_CANT_OPEN_SOURCE, ErrorKind::CantOpenSource) &&
                  Same(SBX_KIND_CANT_INIT_CONVERSION, ErrorKind::CantInitConversion) &&
                  Same(SBX_KIND_INVALID_INFO_ID, ErrorKind::InvalidInfoId) &&
                  Same(SBX_KIND_CANT_INIT_FORMATS, ErrorKind::CantInitFormats) &&
                  Same(SBX_KIND_OUT_OF_MEMORY, ErrorKind::OutOfMemory) &&
                  Same(SBX_KIND_CANT_WRITE, ErrorKind::CantWrite) &&
                  Same(SBX_KIND_CONVERSION_IN_PROGRESS, ErrorKind::ConversionInProgress) &&
                  Same(SBX_KIND_DESTINATION_IS_SOURCE, ErrorKind::DestinationIsSource) &&
                  Same(SBX_KIND_DESTINATION_IS_FOLDER, ErrorKind::DestinationIsFolder) &&
                  Same(SBX_KIND_NO_DESTINATION_FOLDER, ErrorKind::NoDestinationFolder) &&
                  Same(SBX_KIND_DESTINATION_DENIED, ErrorKind::DestinationDenied) &&
                  Same(SBX_KIND_DESTINATION_NAME_LONG, ErrorKind::DestinationNameLong) &&
                  Same(SBX_KIND_DESTINATION_FULL, ErrorKind::DestinationFull) &&
                  Same(SBX_KIND_DESTINATION_TOO_LARGE, ErrorKind::DestinationTooLarge) &&
                  Same(SBX_KIND_CANT_REPLACE, ErrorKind::CantReplace) &&
                  Same(SBX_KIND_NO_AUDIO, ErrorKind::NoAudio) &&
                  Same(SBX_KIND_COULD_NOT_ENUM_CODECS, ErrorKind::CouldNotEnumCodecs) &&
                  Same(SBX_KIND_MISSING_OBJECT, ErrorKind::MissingObject) &&
                  Same(SBX_KIND_INVALID_ARGUMENT, ErrorKind::InvalidArgument) &&
                  Same(SBX_KIND_SUBSCRIPT_OUT_OF_RANGE, ErrorKind::SubscriptOutOfRange) &&
                  Same(SBX_KIND_UNKNOWN_TAG, ErrorKind::UnknownTag) &&
                  Same(SBX_KIND_UNKNOWN_FORMAT, ErrorKind::UnknownFormat) &&
                  Same(SBX_KIND_NO_FORMAT_FOR_SOURCE, ErrorKind::NoFormatForSource) &&
                  Same(SBX_KIND_WINDOW_PAST_END, ErrorKind::WindowPastEnd) &&
                  Same(SBX_KIND_FOLDER_NOT_MADE, ErrorKind::FolderNotMade) &&
                  Same(SBX_KIND_NO_OUTCOME, ErrorKind::NoOutcome) &&
                  Same(SBX_KIND_INTERNAL, ErrorKind::Internal) &&
                  Same(SBX_KIND_AMBIGUOUS_TAG, ErrorKind::AmbiguousTag) &&
                  Same(SBX_KIND_DESTINATION_LINK_LOOP, ErrorKind::DestinationLinkLoop) &&
                  Same(SBX_KIND_DESTINATION_IN_SOURCE_TREE, ErrorKind::DestinationInSourceTree) &&
                  Same(SBX_KIND_AMBIGUOUS_FORMAT, ErrorKind::AmbiguousFormat) &&
                  Same(SBX_KIND_SEVERAL_FORMATS_OF_FIELDS, ErrorKind::SeveralFormatsOfFields) &&
                  Same(SBX_KIND_NO_FORMAT_OF_FIELDS, ErrorKind::NoFormatOfFields) &&
                  Same(SBX_KIND_FORMAT_AND_FIELDS, ErrorKind::FormatAndFields) &&
                  Same(SBX_KIND_UNKNOWN_CONTAINER, ErrorKind::UnknownContainer) &&
                  Same(SBX_KIND_INVALID_WRITER_SETTING, ErrorKind::InvalidWriterSetting),
              "the C kinds are the library's");

} // namespace

extern "C" {

// Needs no control and has no failure result. A host can compare the answer with the SBX_VERSION
// it was compiled with to see whether header and library belong together.
int32_t sbx_version(void) noexcept {
    return SONABRIX_VERSION_NUMBER;
}

// Reads the handle's lastError directly and takes the handle as const, so asking for the kind does
// not replace the error asked about.
int32_t sbx_last_error_kind(const sbx_control* control) noexcept {
    // A NULL handle holds no lastError to read, so the answer names the missing handle itself.
    if (control == nullptr) {
        return SBX_KIND_MISSING_OBJECT;
    }
    return static_cast<int32_t>(control->lastError.Kind());
}

// Takes no handle, as the name depends on the number alone. A host can call with a NULL text and
// size 0, allocate *needed bytes and call again. For a name of 9 characters *needed is 10, and a
// size of 5 gets the first 4 and a NUL.
int32_t sbx_error_kind_name(int32_t kind, char* text, size_t size, size_t* needed) noexcept {
    // CopyText throws for a NULL text with a non-zero size, and an exception leaving a noexcept
    // function ends the process, so the copy runs inside GuardedFree.
    return GuardedFree([&] {
        CopyText(sonabrix::ErrorKindName(static_cast<ErrorKind>(kind)), text, size, needed);
    });
}

} // extern "C"
