/*
 * Renders a control's facts about its source, and the metadata read from it, as compact JSON text.
 * Both public functions build the metadata through MetadataFacts, so it has the same shape alone
 * and inside the file facts. Json is the ordered variant, so keys appear in the order the code
 * adds them. A value that is absent is either left out or written as null, depending on the field.
 */
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include <sonabrix/FileFacts.h>

namespace sonabrix {
namespace {

using Json = nlohmann::ordered_json;

Json BroadcastJson(const BroadcastInfo& b) {
    Json bext = {
        {"description", b.description},
        {"originator", b.originator},
        {"originator_reference", b.originatorReference},
        {"origination_date", b.originationDate},
        {"origination_time", b.originationTime},
        {"time_reference", b.timeReference},
        {"version", b.version},
        {"umid", b.umid},
    };
    // The pairs hold references into b, so testing the optionals copies nothing. An unset loudness
    // value leaves its key out instead of writing null.
    const std::pair<const char*, const std::optional<double>&> loudness[] = {
        {"loudness_value", b.loudnessValue},
        {"loudness_range", b.loudnessRange},
        {"max_true_peak_level", b.maxTruePeakLevel},
        {"max_momentary_loudness", b.maxMomentaryLoudness},
        {"max_short_term_loudness", b.maxShortTermLoudness},
    };
    for (const auto& [name, value] : loudness) {
        if (value) {
            bext[name] = *value;
        }
    }
    // Added after the loop so that the key follows the loudness values in the output.
    bext["coding_history"] = b.codingHistory;
    return bext;
}

Json MarkerJson(const Marker& m) {
    Json marker = {{"id", m.id}, {"position", m.position}, {"label", m.label}, {"note", m.note}};
    // Length and text go together: a marker without a length is a point, and its text is not
    // written.
    if (m.length) {
        marker["length"] = *m.length;
        marker["text"] = m.text;
    }
    return marker;
}

const char* LoopType(uint32_t type) {
    switch (type) {
    case 0:
        return "forward";
    case 1:
        return "alternating";
    case 2:
        return "backward";
    default:
        return "other";
    }
}

constexpr uint16_t kExtensible = 0xFFFE;

// Reads a little-endian number of at most four bytes. Bytes past the end of the record count as
// zero, so an empty record gives 0; the bytes FE FF at offset 0 give 0xFFFE.
uint32_t Little(const std::vector<uint8_t>& b, std::size_t at, std::size_t bytes) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < b.size(); ++i) {
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    }
    return v;
}

// The subformat of an extensible record as a GUID is written.
std::string Guid(const std::vector<uint8_t>& record) {
    // The text takes 36 characters and a terminator. The record must hold at least 40 bytes, as
    // bytes 32 to 39 are indexed without a check. The first three groups are little-endian
    // numbers; the last eight bytes are printed in stored order.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  Little(record, 24, 4), Little(record, 28, 2), Little(record, 30, 2), record[32],
                  record[33], record[34], record[35], record[36], record[37], record[38],
                  record[39]);
    return text;
}

nlohmann::ordered_json MetadataFacts(const SourceMetadata& m) {
    // Made as an array from the start, so that a source without entries gives [] and not null.
    Json info = Json::array();
    for (const InfoField& f : m.info) {
        info.push_back({{"id", f.id}, {"name", f.name}, {"value", f.text}});
    }
    Json markers = Json::array();
    for (const Marker& marker : m.markers) {
        markers.push_back(MarkerJson(marker));
    }
    Json loops = Json::array();
    for (const Loop& l : m.loops) {
        loops.push_back({{"id", l.id},
                         {"type", LoopType(l.type)},
                         {"start", l.start},
                         {"end", l.end},
                         {"play_count", l.playCount}});
    }
    return {
        {"info", info},
        {"bext", m.broadcast ? BroadcastJson(*m.broadcast) : Json(nullptr)},
        {"markers", markers},
        {"loops", loops},
        {"carried", m.carried},
        {"dropped", m.dropped},
        {"warnings", m.warnings},
        {"notes", m.notes},
    };
}

} // namespace

// The getters' types are the control's interface; the header stores these fields unsigned, and
// a file that claims 65535 channels must show 65535, not -1.
std::string FileFactsJson(cSonabrix& control, const std::string& path, const std::string& shown) {
    std::error_code ec;
    // The error_code overload reports a failure through ec instead of throwing; the size is then
    // written as null.
    const auto size = std::filesystem::file_size(path, ec);
    // A negative count stands for an unknown length and becomes null below.
    const int64_t frames = control.SourceFrames();
    Json facts = {
        {"file", shown},
        {"file_size", ec ? Json() : Json(size)},
        {"sample_rate", static_cast<uint32_t>(control.Info_Samplerate())},
        {"channels", static_cast<uint16_t>(control.Info_Channels())},
        {"bits_per_sample", static_cast<uint16_t>(control.Info_BitsPerSample())},
        {"bitrate", control.Info_Bitrate()},
        {"frames", frames < 0 ? Json() : Json(frames)},
        {"duration_ms", control.Info_Duration()},
        {"duration", control.SecondsAsTimeString(control.Info_Duration() / 1000)},
        {"tag_number", control.Info_TagNumber()},
        {"tag_name", control.Info_NameTag()},
    };
    const auto record = control.SourceFormat();
    // cbSize 22: valid bits, the speaker mask, the subformat.
    if (Little(record, 0, 2) == kExtensible && record.size() >= 40) {
        // These offsets follow the 18-byte base header: two bytes of valid bits, four of speaker
        // mask, then the GUID at 24.
        facts["valid_bits"] = Little(record, 18, 2);
        facts["channel_mask"] = Little(record, 20, 4);
        facts["subformat"] = Guid(record);
    }
    facts["metadata"] = MetadataFacts(control.Metadata());
    // With the replace handler, text that is not valid UTF-8 gets replacement characters; the
    // default handler would throw on it. The indent of -1 keeps everything on one line.
    return facts.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string MetadataFactsJson(const SourceMetadata& metadata) {
    return MetadataFacts(metadata).dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace sonabrix
