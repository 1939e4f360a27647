// What a C handle stands for: the C++ control, the last call's error and the event tables the
// host attached.
#pragma once

#include <sonabrix/cSonabrix.h>
#include <sonabrix/sonabrix.h>

#include "capi/CEventSinks.h"
#include "capi/LastError.h"

struct sbx_control {
    // Before the control, so that the control has gone before the sinks it points at.
    sonabrix::capi::CEventSinks sinks;
    sonabrix::cSonabrix control;
    sonabrix::capi::LastError lastError;
};
