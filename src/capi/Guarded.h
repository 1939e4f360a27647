// The frame of every C entry point: the C++ call runs inside it, and whatever it throws becomes
// an error number (and, with a control, the control's last error) instead of crossing into C.
#pragma once

#include <cstdint>
#include <utility>

#include <sonabrix/sonabrix.h>

#include "capi/CControl.h"

namespace sonabrix::capi {

// The number of the exception being handled, recorded in `last` when given: an
// AutomationError's own, 7 for memory, 51 for anything else. Only inside a catch block.
int32_t CurrentFailure(LastError* last) noexcept;

// 91, the number of a missing object, for a NULL control.
int32_t MissingControl() noexcept;

// Runs body(control's cSonabrix); 0 when it returned, else the failure's number.
template <typename Body> int32_t Guarded(sbx_control* control, Body&& body) noexcept {
    if (control == nullptr) {
        return MissingControl();
    }
    try {
        std::forward<Body>(body)(control->control);
        control->lastError.Clear();
        return 0;
    } catch (...) {
        return CurrentFailure(&control->lastError);
    }
}

// Runs body() for an entry point without a control.
template <typename Body> int32_t GuardedFree(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return 0;
    } catch (...) {
        return CurrentFailure(nullptr);
    }
}

// AutomationError 91, for a required argument that is NULL.
[[noreturn]] void ThrowMissing();

template <typename T> T* Required(T* argument) {
    if (argument == nullptr) {
        ThrowMissing();
    }
    return argument;
}

// Stores a member's result where the caller asked for it.
template <typename T> void Put(T* out, T value) noexcept {
    if (out != nullptr) {
        *out = value;
    }
}

} // namespace sonabrix::capi
