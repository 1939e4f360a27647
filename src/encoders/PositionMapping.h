// Where the positions of a source's metadata stand in an output: the output starts at a frame of
// the source (a run's window) and may have another rate.
#pragma once

#include <cstdint>
#include <optional>

#include "fileio/WavMetadata.h"

namespace sonabrix {

struct PositionMap {
    int64_t startFrame = 0; // the source frame that is the output's first
    uint32_t sourceRate = 0;
    uint32_t outputRate = 0;
    // The frames of the complete output; nothing while it is still being written, when only
    // what lies before the start is known to be outside.
    std::optional<uint64_t> outputFrames;

    // A span of `frames` source frames at the output's rate, to the nearest frame.
    uint64_t Scale(uint64_t frames) const;
};

// The metadata with every position in the output's frames: cue points (with their labels,
// notes and regions) before the start or past the end of the output are dropped, a region is
// cut at the output's end, a loop that does not lie whole in the output is dropped; the bext
// time reference is that of the output's first frame and the sampler's period its rate's
// (10^9 / rate ns, rounded). A cue point's sample offset is its frame; its position moves with
// it where the two were equal and is kept as stored otherwise, and its other fields are kept:
// a point the conversion does not move is written byte for byte.
WavMetadata MapPositions(const WavMetadata& metadata, const PositionMap& map);

} // namespace sonabrix
