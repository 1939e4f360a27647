/*
 * Maps faults of the file layer to those reported for an output file; Denied and ReadOnly become
 * one.
 */
#include "fileio/OutputFault.h"

namespace sonabrix {

OutputFault OutputFaultOf(platform::FileFault fault, OutputFault otherwise) {
    using platform::FileFault;
    switch (fault) {
    case FileFault::NotFound:
        return OutputFault::NoFolder;
    case FileFault::Denied:
    case FileFault::ReadOnly:
        return OutputFault::Denied;
    case FileFault::NameTooLong:
        return OutputFault::NameTooLong;
    case FileFault::LinkLoop:
        return OutputFault::LinkLoop;
    case FileFault::NoSpace:
        return OutputFault::NoSpace;
    case FileFault::TooLarge:
        return OutputFault::TooLarge;
    // Exists, for one, lands here: the caller's `otherwise` tells which step failed.
    default:
        return otherwise;
    }
}

} // namespace sonabrix
