#include "InfoFacts.h"

#include <cstdio>
#include <filesystem>

#include "MetadataReport.h"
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

} // namespace

// The getters' types are the control's interface; the header stores these fields unsigned, and
// a file that claims 65535 channels must show 65535, not -1.
Facts FileFacts(cSonabrix& control, const std::string& file) {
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
    facts["metadata"] = MetadataJson(control.Metadata());
    return facts;
}

} // namespace sonabrix::cli
