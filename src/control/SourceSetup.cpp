/*
 * Prepares a control for a source: the requested names are checked first, then the source is
 * opened for its facts and closed again, and a format is chosen to suit its shape. Refusals come
 * back as values, carrying the first error the control raised or one made here. The last shape and
 * its outcome are remembered, so sources of the same shape that follow one another do not cause a
 * new choice.
 */
#include <cstdio>

#include <sonabrix/SourceSetup.h>

#include "platform/ErrorTable.h"

namespace sonabrix {
namespace {

// The first error the control raises while it is attached.
class FirstError : public cSonabrixEvents {
public:
    // Attached for exactly as long as the object lives, so the control must outlive it. A copy
    // would detach the same cookie twice, hence no copying.
    explicit FirstError(cSonabrix& control) : control_(control), cookie_(control.Advise(*this)) {}
    ~FirstError() override { control_.Unadvise(cookie_); }
    FirstError(const FirstError&) = delete;
    FirstError& operator=(const FirstError&) = delete;

    // Later errors are dropped, as they may only follow from the first.
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override {
        if (!first_) {
            first_ = SetupRefusal{kind, number, description, std::nullopt};
        }
    }
    // The fallback serves a call that failed without raising an event.
    SetupRefusal Or(SetupRefusal otherwise) const { return first_.value_or(std::move(otherwise)); }

private:
    cSonabrix& control_;
    uint32_t cookie_;
    std::optional<SetupRefusal> first_;
};

// What the choice of a format depends on.
bool SameShape(const AudioFormat& a, const AudioFormat& b) {
    return a.rate == b.rate && a.channels == b.channels && a.bits == b.bits &&
           a.sampleTag == b.sampleTag;
}

SetupRefusal Because(SetupRefusal refusal, FormatRefusal reasons) {
    refusal.reasons = std::move(reasons);
    return refusal;
}

} // namespace

// The facts are read while the source is still open, and it is closed before they are returned.
// After a failed open there is nothing to read, and CloseFile is not called.
std::optional<OpenedSource> OpenSource(cSonabrix& control, const std::string& source) {
    if (control.OpenFile(source) != 0) {
        return std::nullopt;
    }
    OpenedSource facts = FactsOf(control);
    control.CloseFile();
    return facts;
}

OpenedSource FactsOf(cSonabrix& control) {
    AudioFormat shape = AudioFormat::FromRecord(control.SourceFormat());
    shape.rate = static_cast<uint32_t>(control.Info_Samplerate());
    shape.channels = static_cast<uint16_t>(control.Info_Channels());
    shape.bits = static_cast<uint16_t>(control.Info_BitsPerSample());
    const int64_t frames = control.SourceFrames();
    // A known frame count gives the exact length, 66150 frames at 44100 being 1.5 seconds. With a
    // negative count or a rate of 0, the duration in milliseconds serves instead, which also
    // avoids dividing by zero.
    const double seconds = frames >= 0 && shape.rate > 0 ? static_cast<double>(frames) / shape.rate
                                                         : control.Info_Duration() / 1000.0;
    return OpenedSource{std::move(shape), seconds};
}

SetupRefusal SetupRefusal::Of(ErrorKind kind, std::initializer_list<std::string_view> details) {
    const ErrorEvent e = ErrorOf(kind, details);
    return {e.kind, e.number, e.text, std::nullopt};
}

// Works on a control of its own, so the caller's keeps its state. With neither a tag nor a format
// requested there is nothing to check, and no control is set up.
std::optional<SetupRefusal> SourceSetup::CheckNames() const {
    if (!request_.tag && !request_.format) {
        return std::nullopt;
    }
    cSonabrix probe;
    // Declared after the control, so it is destroyed first and detaches from a control that still
    // exists.
    const FirstError error(probe);
    if (probe.Init() != 0) {
        return error.Or(SetupRefusal::Of(ErrorKind::CouldNotEnumCodecs));
    }
    if (request_.tag) {
        auto named = NamedTag(probe.ListedFormats(), *request_.tag);
        if (auto* refused = std::get_if<FormatRefusal>(&named)) {
            return Because(SetupRefusal::Of(ErrorKind::UnknownTag, {*request_.tag}),
                           std::move(*refused));
        }
    }
    // A format named by its name under a tag is the same for every source.
    if (request_.format && !request_.fields.Any()) {
        auto chosen = probe.ChooseFormat(request_, {});
        if (auto* refused = std::get_if<FormatRefusal>(&chosen)) {
            return Because(SetupRefusal::Of(ErrorKind::UnknownFormat,
                                            {request_.tag.value_or("PCM"), *request_.format}),
                           std::move(*refused));
        }
    }
    return std::nullopt;
}

std::variant<OpenedSource, SetupRefusal> SourceSetup::Open(cSonabrix& control,
                                                           const std::string& source) const {
    // Must be attached before the source is opened, or the reason for a failure would be missed.
    const FirstError error(control);
    auto opened = OpenSource(control, source);
    if (!opened) {
        return error.Or(SetupRefusal::Of(ErrorKind::CouldNotOpenFile));
    }
    // A start equal to the length is refused too, as nothing would be left: 2.0 in a source of 2
    // seconds. A start of 0 passes for any source, even an empty one.
    if (start_ > 0 && start_ >= opened->seconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", opened->seconds);
        return SetupRefusal::Of(ErrorKind::WindowPastEnd, {seconds});
    }
    return std::move(*opened);
}

bool SourceSetup::IsNew(const OpenedSource& source) const {
    return !last_ || !SameShape(*last_, source.shape);
}

// For an unchanged shape the control is not asked again and the earlier outcome is returned, a
// refusal included. This relies on the control still holding the format chosen last, so calls in a
// row should pass the same control.
std::optional<SetupRefusal> SourceSetup::Choose(cSonabrix& control, const OpenedSource& source) {
    if (!IsNew(source)) {
        return lastRefusal_;
    }
    last_ = source.shape;
    lastRefusal_.reset();
    auto chosen = control.ChooseFormat(request_, source.shape);
    if (auto* refused = std::get_if<FormatRefusal>(&chosen)) {
        const AudioFormat& s = source.shape;
        lastRefusal_ =
            Because(SetupRefusal::Of(ErrorKind::NoFormatForSource,
                                     {FieldsText({s.rate, s.channels, s.bits, std::nullopt})}),
                    std::move(*refused));
    }
    return lastRefusal_;
}

// When no source is needed the file is not opened, and the choice is made for an empty shape. That
// shape is remembered like any other, so further calls return the first outcome.
std::optional<SetupRefusal> SourceSetup::Prepare(cSonabrix& control, const std::string& source) {
    if (!NeedsSource()) {
        return Choose(control, {});
    }
    auto opened = Open(control, source);
    if (auto* refusal = std::get_if<SetupRefusal>(&opened)) {
        return std::move(*refusal);
    }
    return Choose(control, std::get<OpenedSource>(opened));
}

} // namespace sonabrix
