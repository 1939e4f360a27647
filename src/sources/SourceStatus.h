// What a source's stream calls answer. The numbers are those the calls have always returned.
#pragma once

#include <cstdint>

namespace sonabrix {

enum class SourceStatus : int32_t {
    Ok = 0,         // opened, closed, served (more may follow) or the position set
    NotOpen = 1,    // the file could not be opened as this kind of source, or none is open
    OutOfRange = 3, // a seek target outside its mode's range
    End = 5,        // the end of the data was reached
};

} // namespace sonabrix
