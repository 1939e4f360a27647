// The control as Python holds it: the C++ control and the Python callables attached to it.
#pragma once

#include <memory>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "PythonSink.h"

namespace sonabrix::python {

class PythonControl {
public:
    PythonControl() = default;
    PythonControl(const PythonControl&) = delete;
    PythonControl& operator=(const PythonControl&) = delete;

    cSonabrix& Control() { return control_; }

    uint32_t Advise(EventHandlers handlers);
    // Detached callables are let go of at once; their sink stays until the control goes, as
    // the control may be raising an event to it.
    void Unadvise(uint32_t cookie);

private:
    struct Attached {
        std::unique_ptr<PythonSink> sink;
        uint32_t cookie;
    };
    // Before the control, so that the control has gone before the sinks it points at.
    std::vector<Attached> sinks_;
    cSonabrix control_;
};

} // namespace sonabrix::python
