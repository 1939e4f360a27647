/*
 * Wraps a host's tables of C functions as sinks of the control, and keeps a detached sink alive
 * while an event is under way. Call counts running events in raising_, Unadvise moves a sink from
 * attached_ to detached_, and Sweep frees those once the count is 0. A host function may thus
 * detach its own table from inside an event.
 */
#include "capi/CEventSinks.h"

#include <algorithm>

namespace sonabrix::capi {

class CEventSinks::Sink final : public cSonabrixEvents {
public:
    Sink(CEventSinks& owner, const sbx_events& events, void* user, const sbx_events* key)
        : owner_(owner), events_(events), user_(user), key_(key) {}

    bool Is(const sbx_events* key, void* user) const { return key_ == key && user_ == user; }
    void Silence() { events_ = {}; }

    void Progress(int32_t percent) override { Call(events_.progress, percent); }
    void Done() override { Call(events_.done); }
    void Aborted() override { Call(events_.aborted); }
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override {
        // events_ is read anew for each call, so a table detached inside error gets no error_kind.
        Call(events_.error, number, description.c_str());
        Call(events_.error_kind, static_cast<int32_t>(kind), number, description.c_str());
    }
    void TagCodecs(const std::string& name) override { Call(events_.tag_codecs, name.c_str()); }
    void TagFormats(const std::string& name) override { Call(events_.tag_formats, name.c_str()); }

private:
    template <typename Function, typename... Args> void Call(Function function, Args... args) {
        if (function == nullptr) {
            return;
        }
        // A count, not a flag: a function that sets off another event brings it to 2, and the
        // inner return must not allow a sweep.
        ++owner_.raising_;
        function(user_, args...);
        --owner_.raising_;
    }

    CEventSinks& owner_;
    sbx_events events_;
    void* user_;
    const sbx_events* key_; // compared only, never read
};

CEventSinks::CEventSinks() = default;
CEventSinks::~CEventSinks() = default;

void CEventSinks::Advise(cSonabrix& control, const sbx_events& events, void* user) {
    Sweep();
    // Room is made first, so that push_back cannot fail once the control points at the sink.
    attached_.reserve(attached_.size() + 1);
    auto sink = std::make_unique<Sink>(*this, events, user, &events);
    const uint32_t cookie = control.Advise(*sink);
    attached_.push_back({std::move(sink), cookie});
}

void CEventSinks::Unadvise(cSonabrix& control, const sbx_events* events, void* user) {
    const auto found = std::ranges::find_if(
        attached_, [&](const Entry& entry) { return entry.sink->Is(events, user); });
    if (found == attached_.end()) {
        return;
    }
    // Reserved before anything changes: a failed allocation leaves the sink attached.
    detached_.reserve(detached_.size() + 1);
    control.Unadvise(found->cookie);
    found->sink->Silence();
    detached_.push_back(std::move(found->sink));
    attached_.erase(found);
    Sweep();
}

void CEventSinks::Sweep() {
    if (raising_ == 0) {
        detached_.clear();
    }
}

} // namespace sonabrix::capi
