// The IMA ADPCM encoder's searches, sixteen chains at a time: each lane codes one channel of one
// block with several paths, so that a code which looked best can still lose to one whose step
// size serves the following samples better: two (the best so far and a runner-up), or a beam
// of kNarrowBeam or kWideBeam. Every lane reconstructs exactly as the decoder does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonabrix::ima {

// Two vectors of eight: while one waits for its last choice, the other's work goes on.
inline constexpr std::size_t kSearchLanes = 16;
using SampleRow = std::array<int32_t, kSearchLanes>;
using HowRow = std::array<uint16_t, kSearchLanes>;
// The beam searches' widths: the paths each lane keeps.
inline constexpr std::size_t kNarrowBeam = 5;
inline constexpr std::size_t kWideBeam = 8;
// Per step, per path place and lane how the path got there: the code in bits 0 to 3, the place
// of the path it came from in bits 4 to 6.
template <std::size_t Width>
using BeamHowRow = std::array<std::array<uint8_t, kSearchLanes>, Width>;

// A lane's first `warmup` samples only settle its step index, as if it carried on from them: the
// search starts again at sample `warmup` (the block's header sample) with the index they leave.
struct SearchKernels {
    // samples: per step the lanes' samples, warmup + 1 or more steps; how: per step and
    // lane how the two paths got there, the best path's choice in the low byte, the
    // runner-up's in the high byte, each the code in bits 0 to 3 and in bit 4 whether it came
    // from the runner-up; startIndex: the step index each lane's block starts with.
    void (*search)(std::span<const SampleRow> samples, std::size_t warmup, std::span<HowRow> how,
                   std::array<int32_t, kSearchLanes>& startIndex);
    // The beam searches of kNarrowBeam and kWideBeam paths, in the same shape; each lane's best
    // path ends in place 0.
    void (*narrowBeam)(std::span<const SampleRow> samples, std::size_t warmup,
                       std::span<BeamHowRow<kNarrowBeam>> how,
                       std::array<int32_t, kSearchLanes>& startIndex);
    void (*wideBeam)(std::span<const SampleRow> samples, std::size_t warmup,
                     std::span<BeamHowRow<kWideBeam>> how,
                     std::array<int32_t, kSearchLanes>& startIndex);
};

// Plain C++, for every processor.
const SearchKernels& PortableSearchKernels();
// The AVX2 build of the same kernel, or nullptr when the processor or the build has none.
const SearchKernels* Avx2SearchKernels();
// The fastest kernel this processor runs; every build gives the same results.
const SearchKernels& SearchKernelsForThisProcessor();

} // namespace sonabrix::ima
