// The encoder's searches, eight lanes at a time: greedy trial encodings of a block with eight
// coefficient pairs, and a trellis that keeps the two best code paths of each of two block
// channels. Every lane reconstructs exactly as the decoder does, so the chosen codes decode to
// the samples the search measured.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sonabrix::msadpcm {

inline constexpr std::size_t kSearchLanes = 8;

// Eight greedy encodings of one channel of a block, one per coefficient pair, all from the
// block header's state.
struct TrialGroup {
    std::array<int32_t, kSearchLanes> coefficient1{};
    std::array<int32_t, kSearchLanes> coefficient2{};
    std::span<const int32_t> samples; // the samples after the header's two
    int32_t sample1 = 0;              // the header's newer sample
    int32_t sample2 = 0;
    int32_t delta = 0;
    std::array<uint64_t, kSearchLanes> error{}; // squared error of each lane's decode
};

// One channel of a block coded with one coefficient pair by the trellis.
struct TrellisChain {
    int32_t coefficient1 = 0;
    int32_t coefficient2 = 0;
    std::span<const int32_t> samples; // the samples after the header's two
    int32_t sample1 = 0;
    int32_t sample2 = 0;
    int32_t delta = 0;
    std::span<uint8_t> nibbles; // receives one code per sample
    uint64_t error = 0;         // squared error of the chosen path, differences up to 11585
    int32_t finalDelta = 0;     // the step after the last sample
};

struct SearchKernels {
    // Runs every group over `count` samples.
    void (*trials)(std::span<TrialGroup> groups, std::size_t count);
    // Codes both chains over `count` samples; history holds 8 x count bytes.
    void (*trellis)(std::array<TrellisChain, 2>& chains, std::size_t count,
                    std::span<uint8_t> history);
};

// Plain C++, for every processor.
const SearchKernels& PortableSearchKernels();
// The AVX2 build of the same kernels, or nullptr when the processor or the build has none.
const SearchKernels* Avx2SearchKernels();
// The fastest kernels this processor runs; every set gives the same results.
const SearchKernels& SearchKernelsForThisProcessor();

} // namespace sonabrix::msadpcm
