// sonabrix info: the facts of a source file and its metadata.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "MetadataReport.h"

namespace sonabrix::cli {

int Info(const std::string& file, bool json) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    if (control.OpenFile(file) != 0) {
        return kExitFailed;
    }
    // The getters' types are the control's interface; the header stores these fields unsigned,
    // and a file that claims 65535 channels must show 65535, not -1.
    const nlohmann::ordered_json facts = {
        {"file", file},
        {"sample_rate", static_cast<uint32_t>(control.Info_Samplerate())},
        {"channels", static_cast<uint16_t>(control.Info_Channels())},
        {"bits_per_sample", static_cast<uint16_t>(control.Info_BitsPerSample())},
        {"bitrate", control.Info_Bitrate()},
        {"duration_ms", control.Info_Duration()},
        {"duration", control.SecondsAsTimeString(control.Info_Duration() / 1000)},
        {"tag_number", control.Info_TagNumber()},
        {"tag_name", control.Info_NameTag()},
    };
    const SourceMetadata metadata = control.Metadata();
    if (json) {
        nlohmann::ordered_json all = facts;
        all["metadata"] = MetadataJson(metadata);
        std::printf("%s\n", all.dump(2).c_str());
        return kExitOk;
    }
    for (const auto& [key, value] : facts.items()) {
        std::printf("%s: %s\n", key.c_str(),
                    value.is_string() ? value.get<std::string>().c_str() : value.dump().c_str());
    }
    PrintMetadata(metadata);
    return kExitOk;
}

} // namespace sonabrix::cli
