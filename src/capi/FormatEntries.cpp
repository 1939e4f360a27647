// Choosing the output format: by names, through the dialog and its chooser, and the record
// chosen.
#include <optional>
#include <vector>

#include <sonabrix/FormatChooser.h>

#include "capi/CopyOut.h"
#include "capi/Guarded.h"

using sonabrix::cSonabrix;
using namespace sonabrix::capi;

namespace {

// The C chooser seen as the dialog's hook: the entries as C records, a negative or too large
// index as a cancel.
sonabrix::FormatChooser FromC(sbx_format_chooser chooser, void* user) {
    // Chooser and user pointer are captured by value, since the hook is called after
    // sbx_set_format_chooser has returned.
    return [chooser,
            user](const std::string& title,
                  std::span<const sonabrix::FormatChoice> choices) -> std::optional<std::size_t> {
        // The records only point into `choices`, so the C chooser may use them during its call but
        // must copy what it wants to keep.
        std::vector<sbx_format_choice> entries;
        entries.reserve(choices.size());
        for (const auto& choice : choices) {
            entries.push_back({choice.tagName.c_str(), choice.formatName.c_str(),
                               choice.record.data(), choice.record.size()});
        }
        const int32_t index = chooser(user, title.c_str(), entries.data(), entries.size());
        // With 3 entries, 0 to 2 pick one, while -1 or 3 cancels; with none, every index cancels.
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(index);
    };
}

} // namespace

extern "C" {

int32_t sbx_set_format(sbx_control* control, const char* tag, const char* format) noexcept {
    return Guarded(control, [&](cSonabrix& c) { c.SetFormat(Required(tag), Required(format)); });
}

// The title is checked before the dialog call, the buffers only after it. Each text has its own
// size and needed length; a bad tag buffer ends the call with 91 before the format is copied.
int32_t sbx_set_format_dialog(sbx_control* control, int32_t sample_rate, int16_t channels,
                              int16_t bits_per_sample, int32_t hwnd_owner, const char* title,
                              char* tag, size_t tag_size, size_t* tag_needed, char* format,
                              size_t format_size, size_t* format_needed) noexcept {
    return Guarded(control, [&](cSonabrix& c) {
        std::string chosenTag;
        std::string chosenFormat;
        c.SetFormatDialog(chosenTag, chosenFormat, sample_rate, channels, bits_per_sample,
                          hwnd_owner, Required(title));
        CopyText(chosenTag, tag, tag_size, tag_needed);
        CopyText(chosenFormat, format, format_size, format_needed);
    });
}

int32_t sbx_output_format(sbx_control* control, uint8_t* record, size_t size,
                          size_t* needed) noexcept {
    return Guarded(control,
                   [&](cSonabrix& c) { CopyBytes(c.OutputFormat(), record, size, needed); });
}

// The chooser belongs to no control, and NULL puts an empty hook in its place. `user` is held
// along with the chooser, so it must stay valid for as long as that chooser can be called.
int32_t sbx_set_format_chooser(sbx_format_chooser chooser, void* user) noexcept {
    return GuardedFree([&] {
        sonabrix::SetFormatChooser(chooser != nullptr ? FromC(chooser, user)
                                                      : sonabrix::FormatChooser{});
    });
}

} // extern "C"
