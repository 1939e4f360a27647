// sonabrix tags, formats and driver: the installed codecs as the catalogue lists them.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"

namespace sonabrix::cli {
namespace {

int PrintNames(const char* key, int32_t result, const std::vector<std::string>& names, bool json) {
    if (json) {
        const nlohmann::ordered_json out = {{"result", result}, {key, names}};
        std::printf("%s\n", out.dump().c_str());
    } else {
        for (const auto& n : names) {
            std::printf("%s\n", n.c_str());
        }
    }
    return kExitOk;
}

} // namespace

int Tags(const TagsOptions& o) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    sink.tags.clear();
    const int32_t result =
        control.GetTags(o.tag, o.rate, o.channels, o.bits, static_cast<eTagsMode>(o.mode));
    if (sink.failed) {
        return kExitFailed;
    }
    return PrintNames("tags", result, sink.tags, o.json);
}

int Formats(const std::string& tag, bool json) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    const int32_t result = control.GetFormatsByTag(tag);
    return PrintNames("formats", result, sink.formats, json);
}

int Driver(const std::string& tag) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    const std::string text = control.GetTagInfo(tag);
    if (text.empty()) {
        PrintError(1, "no installed tag begins with \"" + tag + "\"");
        return kExitFailed;
    }
    // Four lines ended by CR LF, printed with the terminal's line ends.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    std::fputs(lines.c_str(), stdout);
    return kExitOk;
}

} // namespace sonabrix::cli
