// The decoder's lanes: whole blocks decoded side by side, one 32-bit lane per channel of each
// block, since every block starts afresh from its header. Each build gives the bytes of the
// one-block decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sonabrix::msadpcm {

inline constexpr std::size_t kDecodeLanes = 8;
// Groups decoded at once, so that one group's latency hides behind the other's work.
inline constexpr std::size_t kLaneGroups = 2;

// 8 / channels blocks: lane 2k + c holds channel c of block k in stereo, lane k block k in mono.
// The pairs are ones whose sums stay within 32 bits.
struct LaneGroup {
    std::array<int32_t, kDecodeLanes> coefficients{}; // the pair, the first in the low 16 bits
    std::array<int32_t, kDecodeLanes> samples{};      // the newer in the low 16 bits
    std::array<int32_t, kDecodeLanes> delta{};
    std::array<std::span<const uint8_t>, kDecodeLanes> codes; // per block, after its header
    std::array<std::span<uint8_t>, kDecodeLanes> pcm; // per block, after the first two frames
};

// Decodes `frames` frames of every block of one or kLaneGroups groups, the codes of that many
// frames held.
using LaneDecoder = void (*)(std::span<const LaneGroup> groups, std::size_t channels,
                             std::size_t frames);

// Plain C++, on every processor: the reference for the other builds. Without AVX2 the
// one-block decoder is the faster.
LaneDecoder PortableLaneDecoder();
// The AVX2 build of the same decoder, or nullptr when the processor or the build has none.
LaneDecoder Avx2LaneDecoder();
// The fastest build this processor runs, or nullptr when the one-block decoder is faster.
LaneDecoder LaneDecoderForThisProcessor();

} // namespace sonabrix::msadpcm
