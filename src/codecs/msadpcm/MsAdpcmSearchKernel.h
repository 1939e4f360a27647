// The search kernels written once over a vector of eight 32-bit lanes. `Ops` supplies the
// vector type (with the arithmetic, bitwise, shift and comparison operators, comparisons giving
// -1 or 0 per lane) and the lane moves; each build of the kernels includes this header with
// its own Ops. Every value stays within 32 bits: the coefficient pair whose products could
// overflow is never searched.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/msadpcm/MsAdpcmSearch.h"
#include "codecs/msadpcm/MsAdpcmTables.h"

namespace sonabrix::msadpcm {

template <class Ops> struct SearchKernel {
    using V = typename Ops::V;

    // Path errors saturate here, relative to the best path of their chain, and are kept shifted
    // left by three above the candidate's number in sort keys.
    static constexpr int32_t kErrorCap = (1 << 27) - 1;
    // A sample error this large already saturates a path.
    static constexpr int32_t kDifferenceCap = 11585;

    // Two 16-bit values in one lane, the first in the low half: a multiply-add of two such
    // lanes gives first x first + second x second.
    static constexpr int32_t Pair(int32_t first, int32_t second) {
        return static_cast<int32_t>((static_cast<uint32_t>(first) & 0xFFFF) |
                                    (static_cast<uint32_t>(second) << 16));
    }

    // Constants live in memory, so that registers stay free for the loop-carried values.
    static constexpr V Same(int32_t v) { return Ops::Make({v, v, v, v, v, v, v, v}); }
    static constexpr V k255 = Same(255);
    static constexpr V kLow16 = Same(0xFFFF);
    static constexpr V kMinSample = Same(-32768);
    static constexpr V kMaxSample = Same(32767);
    static constexpr V kEight = Same(8);
    static constexpr V kSeven = Same(7);
    static constexpr V kOne = Same(1);
    static constexpr V kLargestFactorStep = Same(768 - 230);
    static constexpr V kMinDeltas = Same(kMinDelta);
    static constexpr V kMaxDeltas = Same(kMaxDelta);
    static constexpr V kDifferenceCaps = Same(kDifferenceCap);

    static V TruncatedDivide256(V p) { return Ops::SelectNegative(p, p + k255, p) >> 8; }

    static V ClampSample(V r) { return Ops::Min(Ops::Max(r, kMinSample), kMaxSample); }

    // The nearest code magnitude of |e| / delta from twice |e|: 0 to 7, to 8 when e < 0.
    static V NearestMagnitude(V twiceAbs, V delta, V negative) {
        const V d2 = delta + delta;
        const V d4 = d2 + d2;
        const V d8 = d4 + d4;
        const V d7 = d8 - delta;
        const V d9 = d8 + delta;
        // Each threshold (2k - 1) x delta not reached counts -1.
        const V below = (delta > twiceAbs) + (delta + d2 > twiceAbs) + (delta + d4 > twiceAbs) +
                        (d7 > twiceAbs) + (d9 > twiceAbs) + (d9 + d2 > twiceAbs) +
                        (d9 + d4 > twiceAbs) + ((d8 + d7 > twiceAbs) | ~negative);
        return below + kEight;
    }

    static V NextDeltas(V delta, V magnitude) {
        static constexpr V kFactors = Ops::Make({230, 230, 230, 230, 307, 409, 512, 614});
        const V factor =
            Ops::Permute(kFactors, magnitude) + ((magnitude > kSeven) & kLargestFactorStep);
        return Ops::Min(Ops::Max((delta * factor) >> 8, kMinDeltas), kMaxDeltas);
    }

    static V Signed(V magnitude, V negative) { return (magnitude ^ negative) - negative; }

    struct Greedy {
        V coefficients, samples, delta; // pairs: newer sample in the low 16 bits
        V errorLow, errorHigh;          // the squared errors' low and high 16 bits, summed apart
    };

    static Greedy StartGreedy(const TrialGroup& g) {
        std::array<int32_t, kSearchLanes> pairs{};
        for (std::size_t l = 0; l < kSearchLanes; ++l) {
            pairs[l] = Pair(g.coefficient1[l], g.coefficient2[l]);
        }
        return {Ops::Load(pairs), Ops::Splat(Pair(g.sample1, g.sample2)), Ops::Splat(g.delta),
                Ops::Splat(0), Ops::Splat(0)};
    }

    static void GreedyStep(Greedy& g, V x) {
        const V p = TruncatedDivide256(Ops::MultiplyAddPairs(g.samples, g.coefficients));
        const V e = x - p;
        const V negative = e >> 31;
        const V abs = Ops::Abs(e);
        const V magnitude = NearestMagnitude(abs + abs, g.delta, negative);
        const V r = ClampSample(p + Signed(magnitude * g.delta, negative));
        const V square = Ops::SquareBits(x - r);
        g.errorLow += square & kLow16;
        g.errorHigh += Ops::ShiftRightLogical16(square);
        g.samples = Ops::CombinePair(g.samples << 16, r);
        g.delta = NextDeltas(g.delta, magnitude);
    }

    static void FinishGreedy(const Greedy& s, TrialGroup& g) {
        const auto low = Ops::Store(s.errorLow);
        const auto high = Ops::Store(s.errorHigh);
        for (std::size_t l = 0; l < kSearchLanes; ++l) {
            g.error[l] =
                (uint64_t{static_cast<uint32_t>(high[l])} << 16) + static_cast<uint32_t>(low[l]);
        }
    }

    static void Trials(std::span<TrialGroup> groups, std::size_t count) {
        // Two groups at a time, so that one's latency hides behind the other's work.
        for (std::size_t i = 0; i < groups.size(); i += 2) {
            TrialGroup& first = groups[i];
            TrialGroup& second = groups[i + 1 < groups.size() ? i + 1 : i];
            Greedy a = StartGreedy(first);
            Greedy b = StartGreedy(second);
            for (std::size_t n = 0; n < count; ++n) {
                GreedyStep(a, Ops::Splat(first.samples[n]));
                GreedyStep(b, Ops::Splat(second.samples[n]));
            }
            FinishGreedy(a, first);
            FinishGreedy(b, second);
        }
    }

    // The two paths of each chain, carried from step to step. Lanes 0-3 belong to the first
    // chain, lanes 4-7 to the second; within a chain lanes 2p and 2p + 1 hold path p, and in a
    // step they become its two candidates: the code of |e| / delta rounded down, and the one
    // above it (below it when the rounded-down code is already the largest).
    struct Paths {
        V samples, delta; // samples: pairs, the newer in the low 16 bits
        V error;          // relative to the chain's best path, saturating
        // The best paths' errors taken out so far, per chain, as Ops accumulates them.
        V offset;
    };

    static void TrellisStep(V coefficients, V& samples, V& delta, V& error, V& offset, V x,
                            std::span<uint8_t, kSearchLanes> history) {
        static constexpr V kSecond = Ops::Make({0, -1, 0, -1, 0, -1, 0, -1});
        static constexpr V kSlot = Ops::Make({0, 1, 2, 3, 0, 1, 2, 3});
        static constexpr V kParent = Ops::Make({0, 0, 16, 16, 0, 0, 16, 16});
        static constexpr V kKeyCap = Same(kErrorCap << 3) | kSlot;
        const V d = delta;
        const V p = TruncatedDivide256(Ops::MultiplyAddPairs(samples, coefficients));
        const V e = x - p;
        const V negative = e >> 31;
        const V abs = Ops::Abs(e);
        // Multiples of delta not reached by |e|, -1 each; 8 x delta only counts below zero.
        const V d2 = d + d;
        const V d4 = d2 + d2;
        const V d8 = d4 + d4;
        const V b1 = d > abs;
        const V b2 = d2 > abs;
        const V b3 = d2 + d > abs;
        const V b4 = d4 > abs;
        const V b5 = d4 + d > abs;
        const V b6 = d4 + d2 > abs;
        const V b7 = d8 - d > abs;
        const V b8 = (d8 > abs) | ~negative;
        const V floor = ((b1 + b2) + (b3 + b4)) + ((b5 + b6) + (b7 + b8)) + kEight;
        const V floorStep = floor * d;
        const V atLargest = ~Ops::Select(negative, b8, b7);
        const V magnitude = floor + (kSecond & (atLargest | kOne));
        const V step = floorStep + (kSecond & ((d ^ atLargest) - atLargest));
        const V r = ClampSample(Ops::Select(negative, p - step, p + step));
        const V difference = Ops::Min(Ops::Abs(x - r), kDifferenceCaps);
        // Sort keys: error << 3 | lane within the chain.
        const V key = Ops::Min(((error << 3) | kSlot) + ((difference * difference) << 3), kKeyCap);
        // The two smallest of each chain's four: pairs sorted up and down, then lane-wise min;
        // each survivor then fills its path's two lanes.
        const V swapped = Ops::SwapPairs(key);
        const V bitonic = Ops::template Blend<0x66>(Ops::Min(key, swapped), Ops::Max(key, swapped));
        const V chosen = Ops::SpreadLowPair(Ops::Min(bitonic, Ops::SwapDuos(bitonic)));
        const V code = kParent | (Signed(magnitude, negative) & 15);
        samples = Ops::PermuteInHalves(Ops::CombinePair(samples << 16, r), chosen);
        delta = Ops::PermuteInHalves(NextDeltas(d, magnitude), chosen);
        Ops::StoreLowBytes(Ops::PermuteInHalves(code, chosen), history);
        const V kept = chosen >> 3;
        const V best = Ops::Min(kept, Ops::SwapDuos(kept));
        error = kept - best;
        offset = Ops::AccumulateFirstOfHalves(offset, best);
    }

    static void Trellis(std::array<TrellisChain, 2>& chains, std::size_t count,
                        std::span<uint8_t> history) {
        const TrellisChain& a = chains[0];
        const TrellisChain& b = chains[1];
        // One live path per chain at the start; the other is a copy that can only lose.
        const V coefficients =
            Ops::Halves(Pair(a.coefficient1, a.coefficient2), Pair(b.coefficient1, b.coefficient2));
        Paths t{Ops::Halves(Pair(a.sample1, a.sample2), Pair(b.sample1, b.sample2)),
                Ops::Halves(a.delta, b.delta),
                Ops::Make({0, 0, kErrorCap, kErrorCap, 0, 0, kErrorCap, kErrorCap}), Ops::Splat(0)};
        // Locals: the loop then never reloads them after its stores into history.
        const std::span<const int32_t> xa = a.samples;
        const std::span<const int32_t> xb = b.samples;
        for (std::size_t n = 0; n < count; ++n) {
            TrellisStep(coefficients, t.samples, t.delta, t.error, t.offset,
                        Ops::Halves(xa[n], xb[n]),
                        history.subspan(n * kSearchLanes).template first<kSearchLanes>());
        }
        const auto error = Ops::Store(t.error);
        const auto delta = Ops::Store(t.delta);
        const auto offset = Ops::Accumulated(t.offset);
        // The best path of each chain, traced back through the codes and parents it stored;
        // both chains in one loop, so that their load chains overlap.
        std::array<std::size_t, 2> path{};
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t lane0 = 4 * c;
            path[c] = error[lane0 + 2] < error[lane0] ? 1 : 0;
            TrellisChain& chain = chains[c];
            chain.error = offset[c] + static_cast<uint32_t>(error[lane0 + 2 * path[c]]);
            chain.finalDelta = delta[lane0 + 2 * path[c]];
        }
        const std::span<uint8_t> first = chains[0].nibbles;
        const std::span<uint8_t> second = chains[1].nibbles;
        for (std::size_t n = count; n-- > 0;) {
            const uint8_t stepA = history[n * kSearchLanes + 2 * path[0]];
            const uint8_t stepB = history[n * kSearchLanes + 4 + 2 * path[1]];
            first[n] = stepA & 15;
            second[n] = stepB & 15;
            path = {std::size_t{stepA} >> 4, std::size_t{stepB} >> 4};
        }
    }

    static constexpr SearchKernels kKernels = {&Trials, &Trellis};
};

} // namespace sonabrix::msadpcm
