// Markers: the "cue " chunk's points and the texts a LIST adtl chunk gives them (labl, note,
// ltxt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/ChunkBytes.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// The points of a "cue " body; nothing, with `why` set, when the count claims more points than
// the body holds.
std::optional<std::vector<CuePoint>> ParseCue(const ChunkFields& body, std::string& why);
std::vector<uint8_t> CueBody(const std::vector<CuePoint>& points);

struct AssociatedData {
    std::vector<CueText> texts;
    std::vector<CueRegion> regions;
    std::vector<uint32_t> others; // ids of the chunks of other kinds, not kept
};

// The labels, notes and regions of a LIST body of type adtl; nothing, with `why` set, when the
// list or one of them is malformed.
std::optional<AssociatedData> ParseAdtl(const ChunkFields& list, std::string& why);
// A LIST body of type adtl holding them.
std::vector<uint8_t> AdtlBody(const std::vector<CueText>& texts,
                              const std::vector<CueRegion>& regions);

} // namespace sonabrix
