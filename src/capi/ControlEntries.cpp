// The handle's life, its last error and its event tables.
#include <memory>

#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

extern "C" {

sbx_control* sbx_create(void) noexcept {
    try {
        // The host holds the handle until sbx_destroy takes it back.
        return std::make_unique<sbx_control>().release();
    } catch (...) {
        // There is no handle yet to keep an error in, so NULL is the only sign of failure.
        return nullptr;
    }
}

void sbx_destroy(sbx_control* control) noexcept {
    std::unique_ptr<sbx_control> owned(control);
}

// Guarded is not used here because it clears the last error on success; this way a host can ask
// for the size first and then read the same text. A bad buffer returns 91 without replacing the
// recorded failure.
int32_t sbx_last_error(const sbx_control* control, char* text, size_t size,
                       size_t* needed) noexcept {
    if (control == nullptr) {
        return MissingControl();
    }
    try {
        CopyText(control->lastError.Text(), text, size, needed);
    } catch (...) {
        return CurrentFailure(nullptr);
    }
    return control->lastError.Number();
}

int32_t sbx_advise(sbx_control* control, const sbx_events* events, void* user) noexcept {
    return Guarded(control,
                   [&](cSonabrix& c) { control->sinks.Advise(c, *Required(events), user); });
}

// `events` is not required: NULL matches no sink, as sbx_advise refuses it.
int32_t sbx_unadvise(sbx_control* control, const sbx_events* events, void* user) noexcept {
    return Guarded(control, [&](cSonabrix& c) { control->sinks.Unadvise(c, events, user); });
}

} // extern "C"
