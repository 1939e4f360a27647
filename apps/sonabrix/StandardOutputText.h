// Text for standard output (--events, --json lines) written with write(2) itself: nothing waits
// in a buffer for the exit to flush, and once the library's transfers are interrupted
// (sonabrix/Interrupt.h, by a signal) a reader that has stalled holds the program for at most
// a tenth of a second.
#pragma once

#include <string_view>

namespace sonabrix::cli {

// False when not all of `text` could be written: the reader went away, or stalled after the
// interrupt.
bool WriteStandardOutput(std::string_view text);

} // namespace sonabrix::cli
