/*
 * Puts the library's choice of format into the command line's words. ChooseFormat passes the
 * request on and either hands back the chosen format or prints the refusal through PrintRefusal,
 * so its caller need not report anything more. Describe writes fields as options, both for
 * refusals and for HowChosen.
 */
#include "FormatSelection.h"

#include <cstdio>

#include "ChoiceList.h"
#include "CommandSink.h"

namespace sonabrix::cli {

std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, const FormatRequest& request,
                                         const AudioFormat& source) {
    auto result = control.ChooseFormat(request, source);
    // The result holds either a format or a refusal; the std::get below relies on there being no
    // third case.
    if (auto* chosen = std::get_if<ChosenFormat>(&result)) {
        return std::move(*chosen);
    }
    PrintRefusal(std::get<FormatRefusal>(result), request);
    return std::nullopt;
}

// The refusal supplies the names and lists that were found, the request the text the user typed.
// Ambiguous names quote the request, since the refusal's lists hold what that text matched.
void PrintRefusal(const FormatRefusal& r, const FormatRequest& request) {
    const std::string tag = "tag \"" + r.tagName + "\"";
    const std::string itsFormats = "its formats (sonabrix formats \"" + r.tagName + "\"):";
    switch (r.kind) {
    case ErrorKind::UnknownTag:
        PrintChoices(r.text, "the installed tags (sonabrix tags):", TagLines(r.tags));
        return;
    case ErrorKind::AmbiguousTag:
        PrintChoices("\"" + request.tag.value_or("") +
                         "\" is part of the names of several tags; name one whole or by its "
                         "alias:",
                     "", TagLines(r.tags));
        return;
    case ErrorKind::FormatAndFields:
        PrintError(1, "--rate, --channels, --bits and --bitrate name the format: give no "
                      "--format with them");
        return;
    case ErrorKind::SeveralFormatsOfFields:
        // The fields matched more than one format, so the list holds the candidates; when none
        // matches, the list is headed as the tag's formats instead.
        PrintChoices("several formats of " + tag + " have " + Describe(r.fields) +
                         "; give more fields, or a format by its name:",
                     "", r.formats);
        return;
    case ErrorKind::NoFormatOfFields:
        PrintChoices(tag + " makes no format of " + Describe(r.fields), itsFormats, r.formats);
        return;
    case ErrorKind::UnknownFormat:
        PrintChoices(r.text, itsFormats, r.formats);
        return;
    case ErrorKind::AmbiguousFormat:
        PrintChoices("\"" + request.format.value_or("") + "\" is part of several formats of " +
                         tag + "; name one whole, or by --rate, --channels, --bits or --bitrate:",
                     "", r.formats);
        return;
    case ErrorKind::NoFormatForSource:
        // Here the refusal's fields are the shape that the tag had no suggestion for; one that is
        // not set is shown as 0.
        PrintError(1, tag + " suggests no format for " + std::to_string(r.fields.rate.value_or(0)) +
                          " Hz, " + std::to_string(r.fields.channels.value_or(0)) + " channels");
        return;
    default:
        // Kinds without wording of their own print the refusal's text as it is.
        PrintError(1, r.text);
    }
}

std::string HowChosen(const ChosenFormat& chosen, const FormatRequest& request) {
    switch (chosen.how) {
    case ChosenBy::FormatName:
        return "--format";
    case ChosenBy::Fields:
        return Describe(request.fields);
    case ChosenBy::TagSuggestion:
        return "the tag's suggestion";
    case ChosenBy::SourceShape:
        // Leaves the switch for the return below, which also gives the function a result for a
        // value outside the listed ones.
        break;
    }
    return "the source's rate, channels and bits";
}

std::string Describe(const FormatFields& w) {
    std::string text;
    // Appended piece by piece: GCC 12 at -O3 takes a temporary string's concatenation here for
    // an overlapping copy and fails the build (-Wrestrict).
    const auto add = [&](const char* option, const std::string& value) {
        // The space goes before each option but the first, so the text has none at either end, and
        // no fields give an empty string.
        if (!text.empty()) {
            text += ' ';
        }
        text.append(option).append(" ").append(value);
    };
    if (w.rate) {
        add("--rate", std::to_string(*w.rate));
    }
    if (w.channels) {
        add("--channels", std::to_string(*w.channels));
    }
    if (w.bits) {
        add("--bits", std::to_string(*w.bits));
    }
    if (w.bitrate) {
        char kbps[32];
        // Back from bit/s to the option's kbit/s. %g drops trailing zeros and keeps six
        // significant digits: 128000 gives "128" and 1411200 gives "1411.2".
        std::snprintf(kbps, sizeof kbps, "%g", static_cast<double>(*w.bitrate) / 1000);
        add("--bitrate", kbps);
    }
    return text;
}

} // namespace sonabrix::cli
