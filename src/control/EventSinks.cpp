/*
 * Each event goes through Raise, which calls the sinks one after another from a copy of the list.
 * All forms of Error end in the three-argument one. Sinks are held as bare pointers, so one
 * detached inside a handler must stay alive until that event has been raised, since the copy may
 * still reach it.
 */
#include "control/EventSinks.h"

#include <algorithm>

namespace sonabrix {

uint32_t EventSinks::Advise(cSonabrixEvents& sink) {
    // A sink attached twice gets two cookies, say 1 and 2, and hears each event twice.
    sinks_.emplace_back(nextCookie_, &sink);
    return nextCookie_++;
}

void EventSinks::Unadvise(uint32_t cookie) {
    // An unknown cookie matches nothing and leaves the list unchanged.
    std::erase_if(sinks_, [cookie](const auto& entry) { return entry.first == cookie; });
}

void EventSinks::Progress(int32_t percent) const {
    Raise([&](cSonabrixEvents& s) { s.Progress(percent); });
}

void EventSinks::Done() const {
    Raise([](cSonabrixEvents& s) { s.Done(); });
}

void EventSinks::Aborted() const {
    Raise([](cSonabrixEvents& s) { s.Aborted(); });
}

void EventSinks::Error(ErrorKind kind) const {
    const ErrorEvent e = ErrorOf(kind);
    Error(e.kind, e.number, e.text);
}

void EventSinks::Error(ErrorKind kind, int32_t number, const std::string& description) const {
    Raise([&](cSonabrixEvents& s) { s.ErrorWithKind(kind, number, description); });
}

void EventSinks::ErrorCausedBy(ErrorKind kind, const std::string& cause) const {
    ErrorEvent e = ErrorOf(kind);
    if (!cause.empty()) {
        e.text += ": " + cause;
    }
    Error(e.kind, e.number, e.text);
}

void EventSinks::TagCodecs(const std::string& name) const {
    Raise([&](cSonabrixEvents& s) { s.TagCodecs(name); });
}

void EventSinks::TagFormats(const std::string& name) const {
    Raise([&](cSonabrixEvents& s) { s.TagFormats(name); });
}

} // namespace sonabrix
