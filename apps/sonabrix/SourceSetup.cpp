/*
 * Readies a control for one source after another. CheckNames can run first, on a control of its
 * own; Prepare then opens the source if its facts matter and passes its shape to Choose. Choose
 * remembers the last shape and its answer, so a run of like sources costs one choice. That memory
 * is changed without a lock.
 */
#include "SourceSetup.h"

#include <cstdio>

#include "ChoiceList.h"

namespace sonabrix::cli {
namespace {

// The first error the control raises while it is attached.
class FirstError : public cSonabrixEvents {
public:
    explicit FirstError(cSonabrix& control) : control_(control), cookie_(control.Advise(*this)) {}
    ~FirstError() override { control_.Unadvise(cookie_); }
    FirstError(const FirstError&) = delete;
    FirstError& operator=(const FirstError&) = delete;

    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override {
        if (!first_) {
            first_ = SetupRefusal{kind, number, description};
        }
    }
    // The fallback serves when a call failed without raising an error event.
    SetupRefusal Or(SetupRefusal otherwise) const { return first_.value_or(std::move(otherwise)); }

private:
    cSonabrix& control_;
    uint32_t cookie_;
    std::optional<SetupRefusal> first_;
};

std::string Described(const SourceShape& shape) {
    return std::to_string(shape.rate) + " Hz, " + std::to_string(shape.channels) + " channels, " +
           std::to_string(shape.bits) + " bits";
}

} // namespace

// A request with fields is not tried here: its format may depend on the source, so Choose settles
// it.
std::optional<SetupRefusal> SourceSetup::CheckNames() const {
    if (!request_.tag && !request_.format) {
        return std::nullopt;
    }
    cSonabrix probe;
    // Declared after the probe, so it is detached before the probe is destroyed.
    const FirstError error(probe);
    if (probe.Init() != 0) {
        return error.Or(SetupRefusal::Of(ErrorKind::CouldNotEnumCodecs));
    }
    if (request_.tag && !NamedTag(probe.ListedFormats(), *request_.tag)) {
        return SetupRefusal::Of(ErrorKind::UnknownTag, {*request_.tag});
    }
    // A format named by its name under a tag is the same for every source.
    if (request_.format && !request_.fields.Any() && !ChooseFormat(probe, request_, {})) {
        return SetupRefusal::Of(ErrorKind::UnknownFormat,
                                {request_.tag.value_or("PCM"), *request_.format});
    }
    return std::nullopt;
}

std::variant<OpenedSource, SetupRefusal> SourceSetup::Open(cSonabrix& control,
                                                           const std::string& source) const {
    const FirstError error(control);
    const auto opened = OpenSource(control, source);
    if (!opened) {
        return error.Or(SetupRefusal::Of(ErrorKind::CouldNotOpenFile));
    }
    // A start equal to the length is refused too: 4.0 in a source of 4 seconds leaves nothing to
    // convert. A start of 0 passes whatever the length.
    if (start_ > 0 && start_ >= opened->seconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", opened->seconds);
        return SetupRefusal::Of(ErrorKind::WindowPastEnd, {seconds});
    }
    return *opened;
}

std::optional<SetupRefusal> SourceSetup::Choose(cSonabrix& control, const OpenedSource& source) {
    // For a repeated shape the control is not touched, so callers must pass the same control each
    // time, with the format chosen earlier still set.
    if (!IsNew(source)) {
        return lastRefusal_;
    }
    // Stored before the choice is made, so a refused shape is remembered as well and its refusal
    // is returned again.
    last_ = source.shape;
    lastRefusal_.reset();
    if (!ChooseFormat(control, request_, source.shape)) {
        lastRefusal_ = SetupRefusal::Of(ErrorKind::NoFormatForSource, {Described(source.shape)});
    }
    return lastRefusal_;
}

std::optional<SetupRefusal> SourceSetup::Prepare(cSonabrix& control, const std::string& source) {
    if (!NeedsSource()) {
        // The empty source has a default shape: the first call chooses, later ones get the kept
        // answer.
        return Choose(control, {});
    }
    auto opened = Open(control, source);
    if (auto* refusal = std::get_if<SetupRefusal>(&opened)) {
        return std::move(*refusal);
    }
    return Choose(control, std::get<OpenedSource>(opened));
}

} // namespace sonabrix::cli
