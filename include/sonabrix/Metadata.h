// What a source file holds beside its audio, as the control reads it when it opens the file
// (cSonabrix::Metadata): its INFO fields, its broadcast extension, its markers and loops, and
// the names of the chunks a conversion carries as they are and of those it drops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonabrix {

// A field of the LIST INFO chunk.
struct InfoField {
    std::string id;             // four characters: "INAM"
    std::string name;           // readable: "Title"; empty for an id of no known meaning
    std::string text;           // the value as UTF-8: as stored when valid UTF-8, else Latin-1
    std::vector<uint8_t> bytes; // the value as stored, up to its first NUL
};

// The broadcast extension, "bext" (EBU Tech 3285). Texts as for InfoField::text.
struct BroadcastInfo {
    std::string description;
    std::string originator;
    std::string originatorReference;
    std::string originationDate; // yyyy-mm-dd
    std::string originationTime; // hh:mm:ss
    uint64_t timeReference = 0;  // sample frames from midnight to the first sample
    uint16_t version = 0;        // 0, 1 or 2
    std::string umid;            // hex; empty when it is all zeros (version 0 has none)
    // Version 2 and later: integrated loudness (LUFS), loudness range (LU), maximum true peak
    // level (dBTP), maximum momentary and short-term loudness (LUFS).
    std::optional<double> loudnessValue;
    std::optional<double> loudnessRange;
    std::optional<double> maxTruePeakLevel;
    std::optional<double> maxMomentaryLoudness;
    std::optional<double> maxShortTermLoudness;
    std::string codingHistory;
};

// A cue point, with what the LIST adtl chunk says of it.
struct Marker {
    uint32_t id = 0;
    uint32_t position = 0; // sample frame
    std::string label;     // labl
    std::string note;      // note
    // A region (ltxt): its length in frames and its text.
    std::optional<uint32_t> length;
    std::string text;
};

// A loop of the sampler chunk, "smpl".
struct Loop {
    uint32_t id = 0;
    uint32_t type = 0;      // 0 forward, 1 alternating, 2 backward
    uint32_t start = 0;     // first frame
    uint32_t end = 0;       // last frame
    uint32_t playCount = 0; // 0: endless
};

struct SourceMetadata {
    std::vector<InfoField> info;
    std::optional<BroadcastInfo> broadcast;
    std::vector<Marker> markers;
    std::vector<Loop> loops;
    // Chunks a conversion carries byte for byte: "iXML", "axml", "cart", "id3 ", "acid", "inst".
    std::vector<std::string> carried;
    // Chunks a conversion does not carry, "LIST/type" for a list (besides "fmt " and "data").
    std::vector<std::string> dropped;
    // Each chunk of a carried kind that was skipped, and why: "cue  chunk skipped: ...".
    std::vector<std::string> warnings;
    // Where the file is read otherwise than its header states, or holds bytes that are no
    // chunk: "block align 4 is not 3 channels of 24 bits: ...", "3480 bytes after the last
    // chunk".
    std::vector<std::string> notes;
};

} // namespace sonabrix
