/*
 * Sets the output format on a control and remembers the outcome for the last shape only. Choose
 * answers a repeated shape from memory without touching the control, so one BatchFormat must stay
 * with one control. A new shape goes by fields if any is given, else by names, else leaves the
 * default. Sources that alternate between two shapes are chosen for anew each time.
 */
#include "BatchFormat.h"

#include <sonabrix/Names.h>

#include "CommandSink.h"
#include "FormatSelection.h"

namespace sonabrix::cli {
namespace {

// A field of the little-endian format record; 0 past its end.
uint32_t RecordField(const std::vector<uint8_t>& record, std::size_t at, std::size_t bytes) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < record.size(); ++i) {
        // Bytes 44 AC 00 00 give 0xAC44, which is 44100.
        v |= static_cast<uint32_t>(record[at + i]) << (8 * i);
    }
    return v;
}

} // namespace

bool BatchFormat::PerSource() const {
    const auto& o = options_;
    if (o.rate || o.channels || o.bits) {
        // Missing bits do not matter here, as they default to 16 whatever the source.
        return !o.rate || !o.channels;
    }
    // True only for a tag without a format, where the suggestion depends on the source.
    return (o.tag || o.format) && !o.format;
}

std::optional<std::string> BatchFormat::Choose(cSonabrix& control, int32_t rate, int32_t channels) {
    const Shape shape = ShapeOf(rate, channels);
    // A remembered failure is returned here too, without being printed again.
    if (last_ == shape) {
        return lastError_;
    }
    const auto& o = options_;
    if (o.rate || o.channels || o.bits) {
        lastError_ = ChooseByFields(control, static_cast<uint32_t>(o.rate.value_or(rate)),
                                    static_cast<uint32_t>(o.channels.value_or(channels)));
    } else if (o.tag || o.format) {
        lastError_ = ChooseByNames(control, rate, channels);
    } else {
        lastError_.reset(); // the control's own default, as `sonabrix convert` leaves it
    }
    // Set only after the choice, so one that throws is tried again for the next file.
    last_ = shape;
    return lastError_;
}

// The library makes a format by its fields even where no driver lists it, so the record the
// control took is compared with the fields asked for.
std::optional<std::string> BatchFormat::ChooseByFields(cSonabrix& control, uint32_t rate,
                                                       uint32_t channels) const {
    const std::string tag = options_.tag.value_or("PCM");
    const auto bits = static_cast<uint32_t>(options_.bits.value_or(16));
    const std::string name = LayoutFormatName(rate, bits, channels);
    const auto made = [&] {
        try {
            control.SetFormat(tag, name);
        } catch (const AutomationError&) {
            return false; // nothing found, and no earlier pick to keep
        }
        const auto record = control.OutputFormat();
        // The offsets are those of WAVEFORMATEX. A record too short to hold the bits reads as 0
        // and so does not match a request of 1 or more.
        return RecordField(record, 4, 4) == rate && RecordField(record, 2, 2) == channels &&
               RecordField(record, 14, 2) == bits;
    };
    if (made()) {
        return std::nullopt;
    }
    const std::string text = "tag \"" + tag + "\" makes no format \"" + name + "\"";
    PrintError(1, text);
    return text;
}

std::optional<std::string> BatchFormat::ChooseByNames(cSonabrix& control, int32_t rate,
                                                      int32_t channels) const {
    CommandSink names;
    const uint32_t cookie = control.Advise(names);
    const auto chosen = SelectByNames(control, names, options_.tag.value_or("PCM"), options_.format,
                                      rate, channels);
    control.Unadvise(cookie);
    if (chosen) {
        return std::nullopt;
    }
    return options_.format
               ? "no format \"" + *options_.format + "\" of tag \"" + options_.tag.value_or("PCM") +
                     "\""
               : "tag \"" + options_.tag.value_or("PCM") + "\" suggests no format for " +
                     std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels";
}

} // namespace sonabrix::cli
