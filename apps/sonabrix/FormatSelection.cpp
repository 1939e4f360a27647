#include "FormatSelection.h"

#include <algorithm>

#include <sonabrix/Names.h>
#include <sonabrix/TagNames.h>

#include "ChoiceList.h"
#include "CommandSink.h"

namespace sonabrix::cli {
namespace {

using Formats = std::vector<FormatChoice>;

constexpr uint16_t kFloatTag = 3;

Formats OfTag(const Formats& listed, const std::string& tag) {
    Formats formats;
    std::ranges::copy_if(listed, std::back_inserter(formats),
                         [&](const FormatChoice& f) { return f.tagName == tag; });
    return formats;
}

std::vector<std::string> NamesOf(const Formats& formats) {
    std::vector<std::string> names;
    for (const auto& f : formats) {
        names.push_back(f.formatName);
    }
    return names;
}

Formats Matching(const Formats& formats, const WantedFields& wanted) {
    Formats found;
    std::ranges::copy_if(formats, std::back_inserter(found), [&](const FormatChoice& f) {
        const auto fields = ReadFields(f.record);
        return fields && Matches(*fields, wanted);
    });
    return found;
}

// Sets a listed format by its exact names, and checks that the control took its record.
std::optional<ChosenFormat> Take(cSonabrix& control, const FormatChoice& f, std::string how) {
    control.SetFormat(f.tagName, f.formatName);
    if (control.OutputFormat() != f.record) {
        PrintError(1, "the library took another record for tag \"" + f.tagName + "\", format \"" +
                          f.formatName + "\"");
        return std::nullopt;
    }
    return ChosenFormat{f.tagName, f.formatName, std::move(how)};
}

// The bits the output keeps where none are named: the source's where the tag holds them (PCM
// in its container's depth, float its width), the one depth of a codec's formats.
std::optional<uint32_t> KeptBits(const Formats& formats, const SourceShape& source) {
    if (formats.empty()) {
        return std::nullopt;
    }
    const auto tag = ReadFields(formats.front().record);
    if (tag && tag->effectiveTag == 1) {
        if (source.tag != 1) {
            return 16;
        }
        return source.bits <= 8 ? 8 : source.bits <= 16 ? 16 : source.bits <= 24 ? 24 : 32;
    }
    if (tag && tag->effectiveTag == kFloatTag) {
        return source.tag == kFloatTag && (source.bits == 32 || source.bits == 64) ? source.bits
                                                                                   : 32;
    }
    std::optional<uint32_t> common;
    for (const auto& f : formats) {
        const auto fields = ReadFields(f.record);
        if (!fields || (common && *common != fields->bits)) {
            return std::nullopt;
        }
        common = fields->bits;
    }
    return common;
}

// A format no driver lists, made by the tag's driver from its fields and checked for them.
std::optional<ChosenFormat> Made(cSonabrix& control, const std::string& tag, uint16_t number,
                                 const WantedFields& wanted, const std::string& how) {
    if (!wanted.rate || !wanted.channels || !wanted.bits) {
        return std::nullopt;
    }
    const std::string name = LayoutFormatName(*wanted.rate, *wanted.bits, *wanted.channels);
    try {
        control.SetFormat(tag, name);
    } catch (const AutomationError&) {
        return std::nullopt; // nothing found, and no earlier choice to keep
    }
    const auto fields = ReadFields(control.OutputFormat());
    if (!fields || fields->effectiveTag != number || !Matches(*fields, wanted)) {
        return std::nullopt;
    }
    return ChosenFormat{tag, name, how};
}

std::optional<ChosenFormat> ByFields(cSonabrix& control, const Formats& listed,
                                     const std::string& tag, const WantedFields& given,
                                     const SourceShape& source, const std::string& how) {
    const Formats formats = OfTag(listed, tag);
    WantedFields kept = given;
    kept.rate = given.rate.value_or(source.rate);
    kept.channels = given.channels.value_or(source.channels);
    kept.bits = given.bits ? given.bits : KeptBits(formats, source);
    const Formats closest = Matching(formats, kept);
    if (closest.size() == 1) {
        return Take(control, closest.front(), how);
    }
    const Formats named = Matching(formats, given);
    if (named.size() == 1 && given.Any()) {
        return Take(control, named.front(), how);
    }
    const auto number = formats.empty() ? std::nullopt : ReadFields(formats.front().record);
    if (number) {
        if (auto made = Made(control, tag, number->effectiveTag, kept, how)) {
            return made;
        }
    }
    if (given.Any() && named.size() > 1) {
        PrintChoices("several formats of tag \"" + tag + "\" have " + Describe(given) +
                         "; give more fields, or a format by its name:",
                     "", NamesOf(closest.size() > 1 ? closest : named));
    } else {
        WantedFields shown = kept;
        if (!given.bits) {
            shown.bits.reset(); // the tag's own depth, not asked for
        }
        PrintChoices("tag \"" + tag + "\" makes no format of " + Describe(shown),
                     "its formats (sonabrix formats \"" + tag + "\"):", NamesOf(formats));
    }
    return std::nullopt;
}

std::optional<ChosenFormat> ByName(cSonabrix& control, const Formats& listed,
                                   const std::string& tag, const std::string& text) {
    const Formats formats = OfTag(listed, tag);
    const auto found = FormatsNamed(NamesOf(formats), text);
    if (found.size() == 1) {
        const auto f = std::ranges::find(formats, found.front(), &FormatChoice::formatName);
        return Take(control, *f, "--format");
    }
    if (found.empty()) {
        PrintChoices("tag \"" + tag + "\" has no format \"" + text + "\"",
                     "its formats (sonabrix formats \"" + tag + "\"):", NamesOf(formats));
    } else {
        PrintChoices("\"" + text + "\" is part of several formats of tag \"" + tag +
                         "\"; name one whole, or by --rate, --channels, --bits or --bitrate:",
                     "", found);
    }
    return std::nullopt;
}

} // namespace

std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, const FormatRequest& request,
                                         const SourceShape& source) {
    const Formats listed = control.ListedFormats();
    std::optional<std::string> tag;
    if (request.tag && !(tag = NamedTag(listed, *request.tag))) {
        return std::nullopt;
    }
    if (request.fields.Any()) {
        if (request.format) {
            PrintError(1, "--rate, --channels, --bits and --bitrate name the format: give no "
                          "--format with them");
            return std::nullopt;
        }
        return ByFields(control, listed, tag.value_or("PCM"), request.fields, source,
                        Describe(request.fields));
    }
    if (request.format) {
        return ByName(control, listed, tag.value_or("PCM"), *request.format);
    }
    if (tag) {
        return SuggestedFormat(control, *tag, source.rate, source.channels);
    }
    // A float source stays float, anything else becomes PCM of its shape.
    const auto tags = ListedTags(listed);
    const bool keepFloat = source.tag == kFloatTag &&
                           std::ranges::find(tags, "IEEE Float", &TagName::name) != tags.end() &&
                           !OfTag(listed, "IEEE Float").empty();
    return ByFields(control, listed, keepFloat ? "IEEE Float" : "PCM", {}, source,
                    "the source's rate, channels and bits");
}

std::optional<ChosenFormat> SuggestedFormat(cSonabrix& control, const std::string& tag,
                                            uint32_t rate, uint32_t channels) {
    control.GetTags(1, static_cast<int32_t>(rate), static_cast<int32_t>(channels), 16, ACM_SUGGEST);
    const Formats suggested = OfTag(control.ListedFormats(), tag);
    if (suggested.empty()) {
        PrintError(1, "tag \"" + tag + "\" suggests no format for " + std::to_string(rate) +
                          " Hz, " + std::to_string(channels) + " channels");
        return std::nullopt;
    }
    return Take(control, suggested.front(), "the tag's suggestion");
}

} // namespace sonabrix::cli
