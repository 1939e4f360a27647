// The encoder's searches, sixteen lanes at a time, each lane one channel of one block tried with
// one coefficient pair: a greedy encoding that settles a step and measures how close a pair codes
// the block, and a trellis that keeps the closest few distinct code paths of each lane, each trying
// two codes at every sample. The trellis reconstructs exactly as the decoder does, so the chosen
// codes decode to the samples it measured.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonabrix::msadpcm {

// Eight blocks of two lanes each, as two vectors of eight.
inline constexpr std::size_t kSearchLanes = 16;
// The most sets of lanes that one greedy call codes side by side.
inline constexpr std::size_t kMaxGreedySets = 3;
using SampleRow = std::array<int32_t, kSearchLanes>;
using LaneValues = std::array<int32_t, kSearchLanes>;
using LaneErrors = std::array<uint64_t, kSearchLanes>;

// Every lane's coefficient pair: the first weighs the newer sample.
struct LanePairs {
    LaneValues first{};
    LaneValues second{};
};

// A greedy encoding of every lane with the lane's pair.
struct GreedyLanes {
    LanePairs pairs;
    LaneValues delta{}; // in: the step each lane starts with; out: the step after its last sample
    LaneErrors error{}; // out: the squared error of the coding, differences capped at 11585
};

// The trellis of every lane: in, the pairs and the settled steps; out, the steps the blocks
// start with and the errors.
struct TrellisLanes {
    LanePairs pairs;
    LaneValues delta{}; // in: the step settled before the block; out: the one it starts with
    LaneErrors error{}; // squared error of the best path, differences capped at 11585
};

// The most paths a trellis keeps per lane.
inline constexpr std::size_t kMaxPaths = 16;

// Per sample and path, how each lane's path got there: the code in bits 0 to 3 and the path it
// went on from in bits 4 to 7.
using HowRow = std::array<uint8_t, kSearchLanes>;

// Eight blocks of 16-bit little-endian PCM, interleaved when stereo.
using PcmBlocks = std::array<std::span<const uint8_t>, kSearchLanes / 2>;

// rows: per sample the lanes' samples, the block header's two (the older first) and then those
// that are coded.
struct SearchKernels {
    // rows[t]: frame t of the blocks, block j in lanes 2j and 2j + 1 (a stereo block's channels,
    // a mono block's samples twice).
    void (*lay)(const PcmBlocks& blocks, std::size_t channels, std::span<SampleRow> rows);
    // Codes every lane over rows, from its starting step, with the nearest code each time, as
    // a trial: its prediction may differ from the decoder's by one (see GreedyStep); one to
    // kMaxGreedySets sets of lanes over as many rows each, side by side.
    void (*greedyMany)(std::span<const std::span<const SampleRow>> rows,
                       std::span<GreedyLanes* const> lanes);
    // Codes every lane over rows keeping `paths` paths (4, 8, or else kMaxPaths): codes
    // receives, lane after lane, the best path's code of each sample after the header's two;
    // how (`paths` rows per such sample) is working room.
    void (*trellis)(std::span<const SampleRow> rows, std::size_t paths, TrellisLanes& lanes,
                    std::span<HowRow> how, std::span<uint8_t> codes);
};

// Plain C++, for every processor.
const SearchKernels& PortableSearchKernels();
// The AVX2 build of the same kernels, or nullptr when the processor or the build has none.
const SearchKernels* Avx2SearchKernels();
// The fastest kernels this processor runs; every set gives the same results.
const SearchKernels& SearchKernelsForThisProcessor();

} // namespace sonabrix::msadpcm
