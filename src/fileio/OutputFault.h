// Why an output file could not be written or could not take the destination's place.
#pragma once

#include <cstdint>

#include "platform/file/FileSystem.h"

namespace sonabrix {

enum class OutputFault : uint8_t {
    None,
    IsSource,      // the destination is the source file, by any name
    IsFolder,      // the destination names a folder
    NoFolder,      // the folder it would go in does not exist
    Denied,        // no permission to create or write it, or a read-only file system
    NameTooLong,   // the name or one of its parts
    LinkLoop,      // the name is a loop of symbolic links: nothing to replace
    NoSpace,       // the disk or the quota is full
    TooLarge,      // past a file size limit
    CreateFailed,  // the file could not be created for another reason
    WriteFailed,   // a write failed for another reason
    ReplaceFailed, // the complete file could not be flushed or renamed into place
};

// The output fault a failing call of the file layer stands for; `otherwise` for the faults that
// say nothing more than that the call failed.
OutputFault OutputFaultOf(platform::FileFault fault, OutputFault otherwise);

} // namespace sonabrix
