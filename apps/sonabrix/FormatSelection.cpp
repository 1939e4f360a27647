#include "FormatSelection.h"

#include <sonabrix/Names.h>

namespace sonabrix::cli {

std::optional<ChosenFormat> SelectByNames(cSonabrix& control, CommandSink& sink,
                                          const std::string& tagName,
                                          const std::optional<std::string>& formatName,
                                          int32_t rate, int32_t channels) {
    sink.tags.clear();
    if (formatName) {
        control.GetTags(0, 0, 0, 0, ACM_ALL);
    } else {
        control.GetTags(1, rate, channels, 16, ACM_SUGGEST);
    }
    const std::vector<std::string> tags = sink.tags;
    // The tag a user means: the one called exactly so, else the last whose name contains it.
    const auto tag = PickName(tags, tagName);
    if (!tag) {
        PrintError(1,
                   "no installed tag matches \"" + tagName + "\" (list them with: sonabrix tags)");
        return std::nullopt;
    }
    std::optional<ChosenFormat> chosen;
    if (!formatName) {
        sink.formats.clear();
        control.GetFormatsByTag(*tag);
        if (!sink.formats.empty()) {
            chosen = ChosenFormat{*tag, sink.formats.front()}; // the first suggestion
        }
    } else {
        // Every tag whose name contains the tag's text takes part, and the last match wins
        // unless a format is named exactly so: the same search the control makes.
        NameSearch search(*formatName);
        for (const auto& t : tags) {
            if (!NameContains(t, tagName)) {
                continue;
            }
            sink.formats.clear();
            control.GetFormatsByTag(t);
            for (const auto& f : sink.formats) {
                if (search.Takes(f)) {
                    chosen = ChosenFormat{t, f};
                }
            }
        }
    }
    if (!chosen) {
        PrintError(1, "tag \"" + *tag + "\" has no format matching \"" + formatName.value_or("") +
                          "\" (list them with: sonabrix formats \"" + *tag + "\")");
        return std::nullopt;
    }
    control.SetFormat(formatName ? tagName : *tag, formatName.value_or(chosen->format));
    return chosen;
}

} // namespace sonabrix::cli
