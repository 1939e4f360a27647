// Every error the control raises as an Error event or throws: one number and one text each,
// in one table. Numbers repeat where callers of the control have always seen them so (1 for
// every source problem); hosts tell them apart by the text.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/OutputFault.h"

namespace sonabrix {

enum class ControlError {
    FileMissing,          // 1 "File doen't exist"
    FormatNotSupported,   // 1 "Format not supported"
    CouldNotOpenFile,     // 1 "Could not open file"
    EmptySourceName,      // 1 "Empty source file"
    CantOpenSource,       // 1 "Can't open source file"
    CantInitConversion,   // 5 "Can't init conversion"
    InvalidInfoId,        // 5 "Invalid INFO field id"
    CantInitFormats,      // 6 "Can't init formats conversion"
    OutOfMemory,          // 7 "Out of memory"
    CantWrite,            // 9 "Can't write destination file"
    ConversionInProgress, // 10 "Conversion in progress"
    DestinationIsSource,  // 11 "Destination is the source file"
    DestinationIsFolder,  // 12 "Destination is a folder"
    NoDestinationFolder,  // 13 "Destination folder doesn't exist"
    DestinationDenied,    // 14 "Destination can't be written: permission denied"
    DestinationNameLong,  // 15 "Destination name too long"
    DestinationFull,      // 16 "Destination disk is full"
    DestinationTooLarge,  // 17 "Destination file too large"
    CantReplace,          // 18 "Can't replace destination file"
    NoAudio,              // 19 "Source data decodes to no audio"
    DestinationLinkLoop,  // 20 "Destination is a loop of symbolic links"
    CouldNotEnumCodecs,   // 25 "Could not enum codecs."
    MissingObject,        // 91 "Object variable or With block variable not set"
};

struct ErrorEvent {
    int32_t number;
    std::string text;
};

ErrorEvent ErrorOf(ControlError error);

// The error an output fault is reported as; a fault without one of its own is a failed write.
ControlError ErrorOfFault(OutputFault fault);

// Throws the error as an AutomationError.
[[noreturn]] void Throw(ControlError error);

} // namespace sonabrix
