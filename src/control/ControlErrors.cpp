#include "control/ControlErrors.h"

#include <array>
#include <utility>

#include <sonabrix/AutomationError.h>

namespace sonabrix {
namespace {

struct Row {
    ControlError error;
    int32_t number;
    const char* text;
};

constexpr std::array kTable{
    Row{ControlError::FileMissing, 1, "File doen't exist"},
    Row{ControlError::FormatNotSupported, 1, "Format not supported"},
    Row{ControlError::CouldNotOpenFile, 1, "Could not open file"},
    Row{ControlError::EmptySourceName, 1, "Empty source file"},
    Row{ControlError::CantOpenSource, 1, "Can't open source file"},
    Row{ControlError::CantInitConversion, 5, "Can't init conversion"},
    Row{ControlError::InvalidInfoId, 5, "Invalid INFO field id"},
    Row{ControlError::CantInitFormats, 6, "Can't init formats conversion"},
    Row{ControlError::OutOfMemory, 7, "Out of memory"},
    Row{ControlError::CantWrite, 9, "Can't write destination file"},
    Row{ControlError::ConversionInProgress, 10, "Conversion in progress"},
    Row{ControlError::DestinationIsSource, 11, "Destination is the source file"},
    Row{ControlError::DestinationIsFolder, 12, "Destination is a folder"},
    Row{ControlError::NoDestinationFolder, 13, "Destination folder doesn't exist"},
    Row{ControlError::DestinationDenied, 14, "Destination can't be written: permission denied"},
    Row{ControlError::DestinationNameLong, 15, "Destination name too long"},
    Row{ControlError::DestinationFull, 16, "Destination disk is full"},
    Row{ControlError::DestinationTooLarge, 17, "Destination file too large"},
    Row{ControlError::CantReplace, 18, "Can't replace destination file"},
    Row{ControlError::NoAudio, 19, "Source data decodes to no audio"},
    Row{ControlError::DestinationLinkLoop, 20, "Destination is a loop of symbolic links"},
    Row{ControlError::CouldNotEnumCodecs, 25, "Could not enum codecs."},
    Row{ControlError::MissingObject, 91, "Object variable or With block variable not set"},
};

constexpr std::array<std::pair<OutputFault, ControlError>, 10> kFaults{{
    {OutputFault::IsSource, ControlError::DestinationIsSource},
    {OutputFault::IsFolder, ControlError::DestinationIsFolder},
    {OutputFault::NoFolder, ControlError::NoDestinationFolder},
    {OutputFault::Denied, ControlError::DestinationDenied},
    {OutputFault::NameTooLong, ControlError::DestinationNameLong},
    {OutputFault::LinkLoop, ControlError::DestinationLinkLoop},
    {OutputFault::NoSpace, ControlError::DestinationFull},
    {OutputFault::TooLarge, ControlError::DestinationTooLarge},
    {OutputFault::CreateFailed, ControlError::CantInitFormats},
    {OutputFault::ReplaceFailed, ControlError::CantReplace},
}};

} // namespace

ErrorEvent ErrorOf(ControlError error) {
    for (const Row& row : kTable) {
        if (row.error == error) {
            return {row.number, row.text};
        }
    }
    return {9, "Can't write destination file"};
}

ControlError ErrorOfFault(OutputFault fault) {
    for (const auto& [key, error] : kFaults) {
        if (key == fault) {
            return error;
        }
    }
    return ControlError::CantWrite;
}

void Throw(ControlError error) {
    const ErrorEvent e = ErrorOf(error);
    throw AutomationError(e.number, e.text);
}

} // namespace sonabrix
