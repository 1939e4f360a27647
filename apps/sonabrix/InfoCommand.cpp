// sonabrix info: the facts of source files, one block (or JSON object) a file.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "TextEscape.h"

namespace sonabrix::cli {
namespace {

using Facts = nlohmann::ordered_json;

constexpr uint16_t kExtensible = 0xFFFE;

uint32_t Little(const std::vector<uint8_t>& b, std::size_t at, std::size_t bytes) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < b.size(); ++i) {
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    }
    return v;
}

// The subformat of an extensible record as a GUID is written.
std::string Guid(const std::vector<uint8_t>& record) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  Little(record, 24, 4), Little(record, 28, 2), Little(record, 30, 2), record[32],
                  record[33], record[34], record[35], record[36], record[37], record[38],
                  record[39]);
    return text;
}

// The facts of an opened source. The getters' types are the control's interface; the header
// stores these fields unsigned, and a file that claims 65535 channels must show 65535, not -1.
Facts FactsOf(cSonabrix& control, const std::string& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    const int64_t frames = control.SourceFrames();
    Facts facts = {
        {"file", Escaped(file)},
        {"file_size", ec ? Facts() : Facts(size)},
        {"sample_rate", static_cast<uint32_t>(control.Info_Samplerate())},
        {"channels", static_cast<uint16_t>(control.Info_Channels())},
        {"bits_per_sample", static_cast<uint16_t>(control.Info_BitsPerSample())},
        {"bitrate", control.Info_Bitrate()},
        {"frames", frames < 0 ? Facts() : Facts(frames)},
        {"duration_ms", control.Info_Duration()},
        {"duration", control.SecondsAsTimeString(control.Info_Duration() / 1000)},
        {"tag_number", control.Info_TagNumber()},
        {"tag_name", control.Info_NameTag()},
    };
    const auto record = control.SourceFormat();
    // cbSize 22: valid bits, the speaker mask, the subformat.
    if (Little(record, 0, 2) == kExtensible && record.size() >= 40) {
        facts["valid_bits"] = Little(record, 18, 2);
        facts["channel_mask"] = Little(record, 20, 4);
        facts["subformat"] = Guid(record);
    }
    return facts;
}

void PrintText(const Facts& facts) {
    for (const auto& [key, value] : facts.items()) {
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (key == "channel_mask") {
            char hex[16];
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
    bool failed = false;
    for (const auto& file : files) {
        sink.paths = {file, {}, file, {}};
        if (control.OpenFile(file) != 0) {
            failed = true;
            continue;
        }
        all.push_back(FactsOf(control, file));
        control.CloseFile();
    }
    if (json && !all.empty()) {
        std::printf("%s\n", (files.size() == 1 ? all.front() : all).dump(2).c_str());
    } else if (!json) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i > 0) {
                std::printf("\n");
            }
            PrintText(all[i]);
        }
    }
    return failed ? kExitFailed : kExitOk;
}

} // namespace sonabrix::cli
