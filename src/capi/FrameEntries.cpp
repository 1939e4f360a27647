// The control's frame: its form, its picture and its time text.
#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

extern "C" {

// The text is cut to `size` and ended with a NUL; `*needed` tells the size for the whole, so a
// host can compare the two to notice a cut.
int32_t sbx_seconds_as_time_string(sbx_control* control, int32_t seconds, char* text, size_t size,
                                   size_t* needed) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        CopyText(c.SecondsAsTimeString(seconds), text, size, needed);
    });
}

int32_t sbx_resize(sbx_control* control, int32_t width, int32_t height) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.Resize(width, height); });
}

int32_t sbx_width(sbx_control* control, int32_t* value) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(value, c.Width()); });
}

int32_t sbx_height(sbx_control* control, int32_t* value) noexcept {
    return Guarded(control, [&](cSonabrix& c) { Put(value, c.Height()); });
}

// Picture is a static member, so no control is needed; a failure is therefore only returned, and
// sbx_last_error has nothing about it.
int32_t sbx_picture(uint8_t* png, size_t size, size_t* needed) noexcept {
    return GuardedFree([&] { CopyBytes(cSonabrix::Picture(), png, size, needed); });
}

} // extern "C"
