// One set of Python callables attached to a control: each event calls its callable, if any,
// with the GIL taken. A callable that raises cancels the control's run, and its exception is
// raised by the member that ran it.
#pragma once

#include <pybind11/pybind11.h>

#include <sonabrix/cSonabrix.h>

namespace sonabrix::python {

struct EventHandlers {
    // errorKind: the error event with its kind first, called after error.
    pybind11::object progress, done, aborted, error, tagCodecs, tagFormats, errorKind;
};

class PythonSink final : public cSonabrixEvents {
public:
    PythonSink(cSonabrix& control, EventHandlers handlers)
        : control_(control), handlers_(std::move(handlers)) {}

    // Lets go of the callables; the control no longer calls them. With the GIL held.
    void Silence() { handlers_ = {}; }

    void Progress(int32_t percent) override;
    void Done() override;
    void Aborted() override;
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override;
    void TagCodecs(const std::string& name) override;
    void TagFormats(const std::string& name) override;

private:
    template <typename... Args> void Call(const pybind11::object& handler, Args&&... args);

    cSonabrix& control_;
    EventHandlers handlers_;
};

} // namespace sonabrix::python
