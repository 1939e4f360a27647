/*
 * Prints a source's metadata as lines of text, the report on standard output and the separate
 * warnings and notes on standard error. PrintMetadata reads most facts straight from the struct,
 * but takes the bext fields and the names of loop types from the library's JSON, so those are
 * worded as the JSON words them.
 */
#include "MetadataReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include <sonabrix/FileFacts.h>

namespace sonabrix::cli {
namespace {

using Json = nlohmann::ordered_json;

// The text with its line ends shown, so that one fact stays on one line.
std::string OneLine(const std::string& text) {
    // Only CR and LF are replaced; a backslash already in the text is not doubled.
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
        // The separator goes before each name but the first, told by the text still being empty.
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

void PrintMetadata(const SourceMetadata& m) {
    // The ordered JSON type keeps the keys as the library wrote them, which is the order the bext
    // lines are printed in.
    const Json facts = Json::parse(MetadataFactsJson(m));
    for (const InfoField& f : m.info) {
        // The temporary strings behind these c_str() calls live until the printf statement ends,
        // so the pointers must not be kept beyond it.
        std::printf("info %s%s: %s\n", f.id.c_str(),
                    f.name.empty() ? "" : (" (" + f.name + ")").c_str(), OneLine(f.text).c_str());
    }
    // The JSON is const, and operator[] on a const object requires the key to exist, so "bext" is
    // looked up only when the struct has a broadcast part.
    if (m.broadcast) {
        for (const auto& [key, value] : facts["bext"].items()) {
            // Strings are fetched as text because dump() would add quotes and escapes; other
            // values print as dump() writes them.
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
    for (std::size_t i = 0; i < m.loops.size(); ++i) {
        const Loop& l = m.loops[i];
        // The type is found by position, so the JSON's loops must stand in the same order as the
        // struct's.
        const std::string type = facts["loops"][i]["type"].get<std::string>();
        // A play count of 0 stands for a loop without end; 3 prints "3 times".
        std::printf("loop %u: frames %u to %u, %s, %s\n", l.id, l.start, l.end, type.c_str(),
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
