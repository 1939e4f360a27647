// The encoder's searches, sixteen lanes at a time, each lane one channel of one block tried with
// one coefficient pair: the sums that rank the pairs by how well they predict the samples, a
// greedy encoding that settles a step and measures how close a pair codes the block, and a
// trellis that keeps two distinct code paths of each lane, the leading one trying two codes and
// the following one its nearest. The trellis reconstructs exactly as the decoder does, so the
// chosen codes decode to the samples it measured.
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

// What every lane's samples x[n] after the header's two give, summed over those n: x[n]^2,
// x[n] x[n - 1] and x[n] x[n - 2].
struct LaneCorrelations {
    std::array<int64_t, kSearchLanes> zero{};
    std::array<int64_t, kSearchLanes> one{};
    std::array<int64_t, kSearchLanes> two{};
};

// The trellis of every lane: in, the pairs and the starting steps; out, the errors.
struct TrellisLanes {
    LanePairs pairs;
    LaneValues delta{};
    LaneErrors error{}; // squared error of the best path, differences capped at 11585
};

// Per sample, how each lane's two paths got there: the code in bits 0 to 3, and in bit 4 whether
// it came from the second path.
struct HowRow {
    std::array<uint8_t, kSearchLanes> first{};
    std::array<uint8_t, kSearchLanes> second{};
};

// Eight blocks of 16-bit little-endian PCM, interleaved when stereo.
using PcmBlocks = std::array<std::span<const uint8_t>, kSearchLanes / 2>;

// rows: per sample the lanes' samples, the block header's two (the older first) and then those
// that are coded.
struct SearchKernels {
    // rows[t]: frame t of the blocks, block j in lanes 2j and 2j + 1 (a stereo block's channels,
    // a mono block's samples twice).
    void (*lay)(const PcmBlocks& blocks, std::size_t channels, std::span<SampleRow> rows);
    // The sums of every lane over rows.
    void (*correlate)(std::span<const SampleRow> rows, LaneCorrelations& sums);
    // Codes every lane over rows, from its starting step, with the nearest code each time, as
    // a trial: its prediction may differ from the decoder's by one (see GreedyStep).
    void (*greedy)(std::span<const SampleRow> rows, GreedyLanes& lanes);
    // The same for one to kMaxGreedySets sets of lanes over as many rows each, side by side.
    void (*greedyMany)(std::span<const std::span<const SampleRow>> rows,
                       std::span<GreedyLanes* const> lanes);
    // Codes every lane over rows: codes receives, lane after lane, the best path's code of each
    // sample after the header's two; how (a row per such sample) is working room.
    void (*trellis)(std::span<const SampleRow> rows, TrellisLanes& lanes, std::span<HowRow> how,
                    std::span<uint8_t> codes);
};

// Plain C++, for every processor.
const SearchKernels& PortableSearchKernels();
// The AVX2 build of the same kernels, or nullptr when the processor or the build has none.
const SearchKernels* Avx2SearchKernels();
// The fastest kernels this processor runs; every set gives the same results.
const SearchKernels& SearchKernelsForThisProcessor();

} // namespace sonabrix::msadpcm
