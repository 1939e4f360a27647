// The run's members: the destination, the window, how the output is written, starting and
// cancelling.
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

extern "C" {

// A NULL path is refused with 91, and the control's destination member is not called.
int32_t sbx_set_destination(sbx_control* control, const char* path) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.Destination(Required(path)); });
}

int32_t sbx_cancel(sbx_control* control) noexcept {
    return Guarded(control, [](cSonabrix& c) { c.Cancel(); });
}

// Two answers come back: the returned number says whether ConvertX threw, `*result` what it
// returned. sbx_convert has only the first.
int32_t sbx_convert_x(sbx_control* control, int32_t* result) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(result, c.ConvertX()); });
}

int32_t sbx_convert_start_from_sec(sbx_control* control, int32_t seconds) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.ConvertStartFromSec(seconds); });
}

int32_t sbx_convert_length_sec(sbx_control* control, int32_t seconds) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.ConvertLengthSec(seconds); });
}

int32_t sbx_convert(sbx_control* control) noexcept {
    return Guarded(control, [](cSonabrix& c) { c.Convert(); });
}

// The flag is an int on the C side, and anything but 0 turns it on: 1, 2 and -1 all become true.
int32_t sbx_write_wav_header(sbx_control* control, int value) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.WriteWAVHeader(value != 0); });
}

int32_t sbx_dither(sbx_control* control, int value) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.Dither(value != 0); });
}

} // extern "C"
