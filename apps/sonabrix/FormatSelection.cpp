#include "FormatSelection.h"

namespace sonabrix::cli {
namespace {

// The last reported tag whose name contains `name`, as the control's own search would take it.
std::optional<std::string> MatchingTag(const std::vector<std::string>& tags,
                                       const std::string& name) {
    std::optional<std::string> found;
    for (const auto& t : tags) {
        if (t.find(name) != std::string::npos) {
            found = t;
        }
    }
    return found;
}

} // namespace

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
    const auto tag = MatchingTag(sink.tags, tagName);
    if (!tag) {
        PrintError(1,
                   "no installed tag matches \"" + tagName + "\" (list them with: sonabrix tags)");
        return std::nullopt;
    }
    sink.formats.clear();
    control.GetFormatsByTag(*tag);
    std::optional<std::string> format;
    for (const auto& f : sink.formats) {
        if (!formatName) {
            format = f; // the first suggestion
            break;
        }
        if (f.find(*formatName) != std::string::npos) {
            format = f;
        }
    }
    if (!format) {
        PrintError(1, "tag \"" + *tag + "\" has no format matching \"" + formatName.value_or("") +
                          "\" (list them with: sonabrix formats \"" + *tag + "\")");
        return std::nullopt;
    }
    control.SetFormat(tagName, formatName.value_or(*format));
    return ChosenFormat{*tag, *format};
}

} // namespace sonabrix::cli
