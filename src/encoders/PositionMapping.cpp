/*
 * Moves the positions in a WAV's metadata from source frames to output frames. MapPositions copies
 * the metadata and rewrites what depends on the output's start, length or rate. Cue points go
 * first, because texts and regions are then kept only where their cue survived. Cue points,
 * regions, loops and the bext reference all share the rounding of PositionMap::Scale.
 */
#include "encoders/PositionMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix {
namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

bool HasCue(const std::vector<CuePoint>& cues, uint32_t id) {
    return std::ranges::find(cues, id, &CuePoint::id) != cues.end();
}

} // namespace

uint64_t PositionMap::Scale(uint64_t frames) const {
    if (sourceRate == 0 || outputRate == 0 || sourceRate == outputRate) {
        return frames;
    }
    // Rounds to the nearest frame: 1000 frames from 44100 to 48000 Hz give 1088.44, so 1088. The
    // clamp below keeps the cast to uint64_t within range.
    const long double scaled =
        std::round(static_cast<long double>(frames) * outputRate / sourceRate);
    return scaled >= static_cast<long double>(std::numeric_limits<uint64_t>::max())
               ? std::numeric_limits<uint64_t>::max()
               : static_cast<uint64_t>(scaled);
}

WavMetadata MapPositions(const WavMetadata& metadata, const PositionMap& map) {
    WavMetadata out = metadata;
    const auto start = static_cast<uint64_t>(std::max<int64_t>(0, map.startFrame));
    const uint64_t end = map.outputFrames.value_or(std::numeric_limits<uint64_t>::max());
    // The output frame of a source frame, when the output holds it; its last frame + 1 counts
    // (a marker at the very end).
    const auto place = [&](uint64_t frame) -> std::optional<uint64_t> {
        // Tested before the subtraction below, which would wrap for a frame ahead of the start.
        if (frame < start) {
            return std::nullopt;
        }
        const uint64_t at = map.Scale(frame - start);
        return at <= end && at <= kMaxField ? std::optional(at) : std::nullopt;
    };

    out.cues.clear();
    for (const CuePoint& p : metadata.cues) {
        if (const auto at = place(p.Frame())) {
            CuePoint moved = p;
            moved.sampleOffset = static_cast<uint32_t>(*at);
            // A position that is the frame moves with it; any other is the writer's own.
            if (p.position == p.sampleOffset) {
                moved.position = moved.sampleOffset;
            }
            out.cues.push_back(moved);
        }
    }
    std::erase_if(out.cueTexts, [&](const CueText& t) { return !HasCue(out.cues, t.cueId); });
    std::erase_if(out.regions, [&](const CueRegion& r) { return !HasCue(out.cues, r.cueId); });
    for (CueRegion& r : out.regions) {
        // This find cannot miss, as regions without a kept cue were erased above. With 1000 output
        // frames and a cue at 900, room is 100, so a longer region is cut to 100.
        const auto cue = std::ranges::find(out.cues, r.cueId, &CuePoint::id);
        const uint64_t room = end - std::min<uint64_t>(end, cue->sampleOffset);
        r.length = static_cast<uint32_t>(std::min({map.Scale(r.length), room, kMaxField}));
    }

    if (out.sampler) {
        std::vector<SamplerLoop> kept;
        for (const SamplerLoop& loop : out.sampler->loops) {
            const auto first = place(loop.start);
            // loop.end is the loop's last frame, so the frame after it is mapped, in 64 bits so
            // that 0xFFFFFFFF + 1 does not wrap. From 44100 to 22050 Hz with start 50, a loop of
            // 100 to 199 becomes 25 to 74.
            const auto past = place(uint64_t{loop.end} + 1);
            if (loop.end >= loop.start && first && past && *past > *first && *past <= end) {
                SamplerLoop mapped = loop;
                mapped.start = static_cast<uint32_t>(*first);
                mapped.end = static_cast<uint32_t>(*past - 1);
                kept.push_back(mapped);
            }
        }
        out.sampler->loops = std::move(kept);
        if (map.outputRate != 0) {
            out.sampler->samplePeriod = static_cast<uint32_t>(std::lround(1e9 / map.outputRate));
        }
    }

    if (out.bext) {
        // Added before scaling, so the sum is rounded only once.
        out.bext->TimeReference(map.Scale(out.bext->TimeReference() + start));
    }
    return out;
}

} // namespace sonabrix
