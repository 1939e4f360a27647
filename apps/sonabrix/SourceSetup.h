// A control set up for one source after another as `sonabrix convert` sets it up for its one:
// the source opened for its shape and length, the window's start checked against that length,
// and the output format chosen for the shape as convert chooses it (FormatSelection), kept for
// the next source of the same shape. What a worker of `sonabrix batch` and a task of the
// Python package's cluster path do before each run, so that both write what convert writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <sonabrix/cSonabrix.h>

#include "FormatSelection.h"
#include "OpenedSource.h"

namespace sonabrix::cli {

// Why a source is not converted: an error's kind, number and text, as the control's errors are.
struct SetupRefusal {
    ErrorKind kind = ErrorKind::None;
    int32_t number = 0;
    std::string text;

    // The kind's error from the library's table, its marks filled with the details.
    static SetupRefusal Of(ErrorKind kind, std::initializer_list<std::string_view> details = {}) {
        return {kind, ErrorNumberOf(kind), ErrorTextOf(kind, details)};
    }
};

class SourceSetup {
public:
    // start: the window's start in seconds (0: the source's start).
    SourceSetup(FormatRequest request, double start)
        : request_(std::move(request)), start_(start) {}

    // The parts of the choice that depend on no source (the tag's name; a format's name under
    // it), checked on a control of its own: nothing, or the refusal, its reasons printed on
    // standard error.
    std::optional<SetupRefusal> CheckNames() const;

    // Whether the setup needs each source opened first: unless a format is named by its name
    // and the window starts at the start, the choice or the window's check depends on it.
    bool NeedsSource() const { return !request_.format || request_.fields.Any() || start_ > 0; }

    // Opens the source and checks the window's start against its length: its facts, or the
    // refusal (the first error the control raised, for a source that cannot be opened).
    std::variant<OpenedSource, SetupRefusal> Open(cSonabrix& control,
                                                  const std::string& source) const;
    // Whether Choose for this source makes a new choice, which may print its reasons.
    bool IsNew(const OpenedSource& source) const { return last_ != source.shape; }
    // Sets the control's output format for the source: nothing, or the refusal, its reasons
    // printed on standard error once per shape.
    std::optional<SetupRefusal> Choose(cSonabrix& control, const OpenedSource& source);

    // Open (where it is needed), then Choose.
    std::optional<SetupRefusal> Prepare(cSonabrix& control, const std::string& source);

private:
    FormatRequest request_;
    double start_;
    std::optional<SourceShape> last_;         // the shape chosen for last
    std::optional<SetupRefusal> lastRefusal_; // and what that choice gave
};

} // namespace sonabrix::cli
