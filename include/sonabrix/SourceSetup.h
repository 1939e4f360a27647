// A control set up for one source after another, each as a single conversion sets up its one:
// the source opened for its shape and length, the window's start checked against that length,
// and the output format chosen for the shape (cSonabrix::ChooseFormat), kept for the next
// source of the same shape. What a worker of a batch does before each run, so that a batch and
// a single conversion of the same file write the same bytes.
//
//     SourceSetup setup(request, 0);
//     if (auto refused = setup.CheckNames()) { show(*refused); return; } // before any file
//     for (const auto& file : files) {
//         if (auto refused = setup.Prepare(control, file)) { show(*refused); continue; }
//         control.SourceFile(file); ... control.ConvertX();
//     }
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <sonabrix/FormatRequest.h>
#include <sonabrix/cSonabrix.h>

namespace sonabrix {

// What opening a source tells before its run.
struct OpenedSource {
    // The source's record as a value, with the rate, channels and bits the control reports.
    AudioFormat shape;
    double seconds = 0; // its length
};

// Opens the source on the control and closes it again; nothing when it cannot be opened (the
// control has raised its errors).
SONABRIX_API std::optional<OpenedSource> OpenSource(cSonabrix& control, const std::string& source);

// What the source open on the control (a file, or a stream it reads once) tells; it stays open.
SONABRIX_API OpenedSource FactsOf(cSonabrix& control);

// Why a source is not converted: an error's kind, number and text, as the control's errors
// are, and where the format choice refused, its refusal (the reasons a host shows).
struct SetupRefusal {
    ErrorKind kind = ErrorKind::None;
    int32_t number = 0;
    std::string text;
    std::optional<FormatRefusal> reasons;

    // The kind's error from the library's table, its marks filled with the details.
    SONABRIX_API static SetupRefusal Of(ErrorKind kind,
                                        std::initializer_list<std::string_view> details = {});
};

class SONABRIX_API SourceSetup {
public:
    // start: the window's start in seconds (0: the source's start).
    SourceSetup(FormatRequest request, double start)
        : request_(std::move(request)), start_(start) {}

    // The parts of the choice that depend on no source (the tag's name; a format's name under
    // it), checked on a control of its own: nothing, or the refusal.
    std::optional<SetupRefusal> CheckNames() const;

    // Whether the setup needs each source opened first: unless a format is named by its name
    // and the window starts at the start, the choice or the window's check depends on it.
    bool NeedsSource() const { return !request_.format || request_.fields.Any() || start_ > 0; }

    // Opens the source and checks the window's start against its length: its facts, or the
    // refusal (the first error the control raised, for a source that cannot be opened).
    std::variant<OpenedSource, SetupRefusal> Open(cSonabrix& control,
                                                  const std::string& source) const;
    // Whether Choose for this source makes a new choice (a refusal's reasons are new).
    bool IsNew(const OpenedSource& source) const;
    // Sets the control's output format for the source: nothing, or the refusal, the same for
    // every source of one shape.
    std::optional<SetupRefusal> Choose(cSonabrix& control, const OpenedSource& source);

    // Open (where it is needed), then Choose.
    std::optional<SetupRefusal> Prepare(cSonabrix& control, const std::string& source);

private:
    FormatRequest request_;
    double start_;
    std::optional<AudioFormat> last_;         // the shape chosen for last
    std::optional<SetupRefusal> lastRefusal_; // and what that choice gave
};

} // namespace sonabrix
