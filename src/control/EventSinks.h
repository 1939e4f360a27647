// The sinks attached to one control, in attachment order, and the raising of each event. A
// handler may attach or detach sinks while an event is raised: the event still reaches the
// sinks attached when it started.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "control/ControlErrors.h"

namespace sonabrix {

class EventSinks {
public:
    uint32_t Advise(cSonabrixEvents& sink);
    void Unadvise(uint32_t cookie);

    void Progress(int32_t percent) const;
    void Done() const;
    void Aborted() const;
    // The kind's error as the table has it, or with its own number and text.
    void Error(ErrorKind kind) const;
    void Error(ErrorKind kind, int32_t number, const std::string& description) const;
    // The kind's error with its cause after the table's text (a codec library that could not
    // be loaded); the table's text alone for an empty cause.
    void ErrorCausedBy(ErrorKind kind, const std::string& cause) const;
    void TagCodecs(const std::string& name) const;
    void TagFormats(const std::string& name) const;

private:
    template <typename Call> void Raise(Call call) const {
        const auto sinks = sinks_; // handlers may change the list
        for (const auto& entry : sinks) {
            call(*entry.second);
        }
    }

    std::vector<std::pair<uint32_t, cSonabrixEvents*>> sinks_;
    uint32_t nextCookie_ = 1;
};

} // namespace sonabrix
