#include "MetadataReport.h"

#include <cstdio>

namespace sonabrix::cli {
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
    bext["coding_history"] = b.codingHistory;
    return bext;
}

Json MarkerJson(const Marker& m) {
    Json marker = {{"id", m.id}, {"position", m.position}, {"label", m.label}, {"note", m.note}};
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

// The text with its line ends shown, so that one fact stays on one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line.push_back(c);
        }
    }
    return line;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

nlohmann::ordered_json MetadataJson(const SourceMetadata& m) {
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

void PrintMetadata(const SourceMetadata& m) {
    for (const InfoField& f : m.info) {
        std::printf("info %s%s: %s\n", f.id.c_str(),
                    f.name.empty() ? "" : (" (" + f.name + ")").c_str(), OneLine(f.text).c_str());
    }
    if (m.broadcast) {
        const Json bext = BroadcastJson(*m.broadcast);
        for (const auto& [key, value] : bext.items()) {
            std::printf("bext %s: %s\n", key.c_str(),
                        value.is_string() ? OneLine(value.get<std::string>()).c_str()
                                          : value.dump().c_str());
        }
    }
    for (const Marker& marker : m.markers) {
        std::printf("marker %u: frame %u", marker.id, marker.position);
        if (marker.length) {
            std::printf(", %u frames", *marker.length);
        }
        for (const auto* text : {&marker.label, &marker.note, &marker.text}) {
            if (!text->empty()) {
                std::printf(", \"%s\"", OneLine(*text).c_str());
            }
        }
        std::printf("\n");
    }
    for (const Loop& l : m.loops) {
        std::printf("loop %u: frames %u to %u, %s, %s\n", l.id, l.start, l.end, LoopType(l.type),
                    l.playCount == 0 ? "endless"
                                     : (std::to_string(l.playCount) + " times").c_str());
    }
    if (!m.carried.empty()) {
        std::printf("carried chunks: %s\n", Joined(m.carried).c_str());
    }
    if (!m.dropped.empty()) {
        std::printf("dropped chunks: %s\n", Joined(m.dropped).c_str());
    }
    for (const auto& warning : m.warnings) {
        std::printf("warning: %s\n", warning.c_str());
    }
    for (const auto& note : m.notes) {
        std::printf("note: %s\n", note.c_str());
    }
}

void PrintMetadataWarnings(const SourceMetadata& m) {
    for (const auto& warning : m.warnings) {
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    }
}

void PrintMetadataNotes(const SourceMetadata& m) {
    for (const auto& note : m.notes) {
        std::fprintf(stderr, "note: %s\n", note.c_str());
    }
}

} // namespace sonabrix::cli
