// sonabrix info: the facts of source files and their metadata, one block (or JSON object) a
// file.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include <sonabrix/FileFacts.h>
#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "MetadataReport.h"
#include "StandardStreams.h"
#include "TextEscape.h"

namespace sonabrix::cli {
namespace {

using Facts = nlohmann::ordered_json;

void PrintText(const Facts& facts) {
    for (const auto& [key, value] : facts.items()) {
        if (key == "metadata") {
            continue; // printed from the control's record, after the facts
        }
        // dump would put a string in quotes, so strings are taken as they are and only other
        // values are dumped.
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (key == "channel_mask") {
            char hex[16];
            // The mask is shown as eight hex digits: 3 becomes 0x00000003. JSON output keeps the
            // number.
            std::snprintf(hex, sizeof hex, "0x%08X", value.get<uint32_t>());
            text = hex;
        }
        std::printf("%s: %s\n", key.c_str(), text.c_str());
    }
}

} // namespace

int Info(const std::vector<std::string>& files, bool json) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    Facts all = Facts::array();
    std::vector<SourceMetadata> metadata;
    bool failed = false;
    std::unique_ptr<StandardInput> input; // "-", read once whatever times it is named
    for (const auto& file : files) {
        // Standard input is staged at the first "-" and its path reused for later ones, as the
        // stream cannot be read twice.
        if (file == "-" && !input && !(input = StandardInput::Stage())) {
            failed = true;
            continue;
        }
        const bool standard = file == "-";
        const std::string path = standard ? input->path() : file;
        sink.paths = {path, {}, standard ? "standard input" : file, {}};
        if (control.OpenFile(path) != 0) {
            // A file that fails is left out and the others still run; the exit code remembers it.
            failed = true;
            continue;
        }
        all.push_back(Facts::parse(FileFactsJson(control, path, Escaped(path))));
        if (standard) {
            // Shows "-" as the user typed it, not the path of the staged input.
            all.back()["file"] = file;
        }
        // Pushed together with the facts, so that index i means the same file in both lists when
        // they are printed.
        metadata.push_back(control.Metadata());
        control.CloseFile();
    }
    if (json && !all.empty()) {
        // The shape follows the number of files named, not of those that opened: one name gives an
        // object, while two names with one failure still give an array. If none opened, nothing is
        // printed.
        std::printf("%s\n", (files.size() == 1 ? all.front() : all).dump(2).c_str());
    } else if (!json) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i > 0) {
                std::printf("\n");
            }
            PrintText(all[i]);
            PrintMetadata(metadata[i]);
        }
    }
    return failed ? kExitFailed : kExitOk;
}

} // namespace sonabrix::cli
