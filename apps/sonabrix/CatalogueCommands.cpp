// sonabrix tags, formats and driver: the installed codecs as the catalogue lists them, tags
// named as convert names them.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <sonabrix/cSonabrix.h>

#include "ChoiceList.h"
#include "CommandSink.h"
#include "Commands.h"

namespace sonabrix::cli {
// The exit status follows the sink's failed flag, which an error event at any point since Advise
// sets; the number GetTags returns is only shown, as "result" in the JSON.
int Tags(const TagsOptions& o) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    // Drops the names the sink may have collected before this point, so that the list holds those
    // GetTags reports.
    sink.tags.clear();
    const int32_t result =
        control.GetTags(o.tag, o.rate, o.channels, o.bits, static_cast<eTagsMode>(o.mode));
    if (sink.failed) {
        return kExitFailed;
    }
    // The reported tags with the aliases their codecs' rows give them.
    const auto listed = ListedTags(control.ListedFormats());
    std::vector<TagName> tags;
    // Keeps the order of the report. A tag without a row in the catalogue stays in the list with
    // an empty alias.
    for (const auto& t : sink.tags) {
        const auto it = std::ranges::find(listed, t, &TagName::name);
        tags.push_back(it == listed.end() ? TagName{t, {}} : *it);
    }
    if (o.json) {
        nlohmann::ordered_json aliases = nlohmann::ordered_json::object();
        // Keyed by name, so a tag reported twice has one entry here but two in "tags"; with no
        // tags this stays {} and not null.
        for (const auto& t : tags) {
            aliases[t.name] = t.alias;
        }
        const nlohmann::ordered_json out = {
            {"result", result}, {"tags", sink.tags}, {"aliases", aliases}};
        std::printf("%s\n", out.dump().c_str());
        return kExitOk;
    }
    for (const auto& line : TagLines(tags)) {
        std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

int Formats(const std::string& text, bool json) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    // Resolves an alias or a part of a name to the whole name first; when that fails, NamedTag has
    // already printed the error.
    const auto tag = NamedTag(control.ListedFormats(), text);
    if (!tag) {
        return kExitFailed;
    }
    const int32_t result = control.GetFormatsByTag(*tag);
    if (json) {
        const nlohmann::ordered_json out = {
            {"tag", *tag}, {"result", result}, {"formats", sink.formats}};
        std::printf("%s\n", out.dump().c_str());
    } else {
        for (const auto& n : sink.formats) {
            std::printf("%s\n", n.c_str());
        }
    }
    return kExitOk;
}

int Driver(const std::string& text) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    const auto tag = NamedTag(control.ListedFormats(), text);
    if (!tag) {
        return kExitFailed;
    }
    const std::string info = control.GetTagInfo(*tag);
    // Four lines ended by CR LF, printed with the terminal's line ends.
    std::string lines;
    for (std::size_t i = 0; i < info.size(); ++i) {
        // Drops a CR only where an LF follows, so "a\r\nb\r" becomes "a\nb\r"; the test of i + 1
        // keeps the look ahead inside the text.
        if (!(info[i] == '\r' && i + 1 < info.size() && info[i + 1] == '\n')) {
            lines += info[i];
        }
    }
    std::fputs(lines.c_str(), stdout);
    return kExitOk;
}

} // namespace sonabrix::cli
