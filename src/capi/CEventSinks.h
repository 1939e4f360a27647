// The event tables a C host attached to one control, each a sink of the C++ control that calls
// the table's functions with the host's pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <sonabrix/cSonabrix.h>
#include <sonabrix/sonabrix.h>

namespace sonabrix::capi {

class CEventSinks {
public:
    CEventSinks();
    ~CEventSinks();
    CEventSinks(const CEventSinks&) = delete;
    CEventSinks& operator=(const CEventSinks&) = delete;

    void Advise(cSonabrix& control, const sbx_events& events, void* user);
    // Detaches the first sink of the pair; nothing when none is attached. Its functions are not
    // called again, though the control may still be raising an event to it: the sink itself
    // lives on until no event is being raised.
    void Unadvise(cSonabrix& control, const sbx_events* events, void* user);

private:
    class Sink;
    struct Entry {
        std::unique_ptr<Sink> sink;
        uint32_t cookie;
    };
    // Frees the detached sinks once no event is under way.
    void Sweep();

    std::vector<Entry> attached_;
    std::vector<std::unique_ptr<Sink>> detached_;
    int32_t raising_ = 0; // events being raised to these sinks, nested
};

} // namespace sonabrix::capi
