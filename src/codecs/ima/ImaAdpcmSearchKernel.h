// The IMA ADPCM search written once over vectors of eight 32-bit lanes; each build includes this
// header with its own Ops from codecs/lanes. A path's state is one lane: its sample from bit 14
// up (signed), its step index in bits 7 to 13 and how it got there in bits 0 to 4, so that
// choosing a path is choosing one value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "codecs/ima/ImaAdpcmSearch.h"
#include "codecs/ima/ImaAdpcmTables.h"

namespace sonabrix::ima {

template <class Ops> struct SearchKernel {
    using V = typename Ops::V;

    static constexpr V Same(int32_t v) { return Ops::Make({v, v, v, v, v, v, v, v}); }

    // Errors beyond kErrorCap are all alike bad; their squares, and costs up to kCostCap, leave a
    // sum of two within 31 bits.
    static constexpr int32_t kErrorCap = 32767;
    static constexpr int32_t kCostCap = 1 << 30;
    // Constants live in memory, so that registers stay free for the loop-carried values.
    static constexpr V kErrorCaps = Same(kErrorCap);
    static constexpr V kCostCaps = Same(kCostCap);
    // The cost of a candidate that only repeats the leader's state: never kept over another.
    static constexpr V kRepeats = Same(std::numeric_limits<int32_t>::max());
    static constexpr V kMinSample = Same(-32768);
    static constexpr V kMaxSample = Same(32767);
    static constexpr V kZero = Same(0);
    static constexpr V kOne = Same(1);
    static constexpr V kMaxIndex = Same(kMaxStepIndex);
    static constexpr V kFromRunnerUp = Same(0x10);
    static constexpr V kHowBits = Same(0x1F);
    static constexpr V kIndexBits = Same(0x7F);

    static V Pack(V sample, V index, V how) { return (sample << 14) | (index << 7) | how; }
    static V SampleOf(V state) { return state >> 14; }
    static V IndexOf(V state) { return (state >> 7) & kIndexBits; }
    // Whether two states have the same sample and step index.
    static V SameState(V a, V b) { return ((a ^ b) >> 7) == kZero; }

    static V Clamp(V v, V low, V high) { return Ops::Min(Ops::Max(v, low), high); }
    static V Signed(V magnitude, V negative) { return (magnitude ^ negative) - negative; }
    static V Squared(V error) {
        const V e = Ops::Min(Ops::Abs(error), kErrorCaps);
        // e fits the low 16 bits, so the pair multiply-add is the square.
        return Ops::MultiplyAddPairs(e, e);
    }
    static V NextIndex(V index, V magnitude) {
        static constexpr V kAdjust = Ops::Make({-1, -1, -1, -1, 2, 4, 6, 8});
        return Clamp(index + Ops::Permute(kAdjust, magnitude), kZero, kMaxIndex);
    }

    // Successive approximation of r by step, step / 2 and step / 4, as the IMA recommended
    // encoder does it: the largest magnitude whose level, less step / 8, does not pass r
    // (0 when r is below zero), its level and its three bits as masks.
    struct Quantised {
        V b0, b1, b2, magnitude, level;
    };
    static Quantised Quantise(V r, V step, V half, V quarter, V eighth) {
        // One above r, so that "at least" is a single comparison: r + 1 > s when r >= s.
        V above = r + kOne;
        const V b2 = above > step;
        above = above - (step & b2);
        const V b1 = above > half;
        above = above - (half & b1);
        const V b0 = above > quarter;
        return {b0, b1, b2, (b2 & 4) | (b1 & 2) | (b0 & 1),
                eighth + (step & b2) + (half & b1) + (quarter & b0)};
    }

    struct Candidate {
        V cost, state;
    };

    // The two levels around x from a path at cost 0, the nearer first: the largest magnitude
    // whose level does not pass x less step / 8, and the level above it (one magnitude up,
    // carrying through its set bits; at the largest magnitude the one below instead, and
    // under the smallest level the smallest of the other sign).
    static std::array<Candidate, 2> LeaderCandidates(V state, V x) {
        const V index = IndexOf(state);
        const V step = Ops::Gather(kStepSizes.data(), index);
        const V half = step >> 1;
        const V quarter = step >> 2;
        const V eighth = step >> 3;
        const V sample = SampleOf(state);
        const V d = x - sample;
        const V negative = d >> 31;
        const V beyond = Ops::Abs(d) - eighth;
        const Quantised q = Quantise(beyond, step, half, quarter, eighth);
        const V under = beyond >> 31;
        const V top = q.b0 & q.b1 & q.b2;
        const V up =
            Ops::Select(q.b0, Ops::Select(q.b1, step - half - quarter, half - quarter), quarter);
        const V otherLevel =
            Ops::Select(under, kZero - eighth, q.level + Ops::Select(top, kZero - quarter, up));
        const V otherMagnitude = Ops::Select(under, kZero, q.magnitude + kOne - (top & 2));
        const V otherSign = negative ^ under;
        const V nearSample = Clamp(sample + Signed(q.level, negative), kMinSample, kMaxSample);
        const V otherSample = Clamp(sample + Signed(otherLevel, negative), kMinSample, kMaxSample);
        const V nearCost = Squared(x - nearSample);
        const V otherCost = Squared(x - otherSample);
        const V nearState =
            Pack(nearSample, NextIndex(index, q.magnitude), q.magnitude | (negative & 8));
        const V otherState =
            Pack(otherSample, NextIndex(index, otherMagnitude), otherMagnitude | (otherSign & 8));
        const V nearFirst = ~(nearCost > otherCost);
        return {Candidate{Ops::Select(nearFirst, nearCost, otherCost),
                          Ops::Select(nearFirst, nearState, otherState)},
                Candidate{Ops::Select(nearFirst, otherCost, nearCost),
                          Ops::Select(nearFirst, otherState, nearState)}};
    }

    // The recommended encoder's code from a path of the given cost; `from` goes into its how
    // bits.
    static Candidate Follower(V state, V cost, V x, V from) {
        const V index = IndexOf(state);
        const V step = Ops::Gather(kStepSizes.data(), index);
        const V sample = SampleOf(state);
        const V d = x - sample;
        const V negative = d >> 31;
        const Quantised q = Quantise(Ops::Abs(d), step, step >> 1, step >> 2, step >> 3);
        const V next = Clamp(sample + Signed(q.level, negative), kMinSample, kMaxSample);
        return {Ops::Min(cost + Squared(x - next), kCostCaps),
                Pack(next, NextIndex(index, q.magnitude), q.magnitude | (negative & 8) | from)};
    }

    // Takes sample x. The best path tries the two levels around x, the runner-up the code of the
    // recommended encoder; the two cheapest distinct states go on.
    static void Step(V& best, V& second, V& secondCost, V x, std::span<uint16_t, 8> how) {
        // A, the nearer of the two, B, and C.
        const auto [a, b] = LeaderCandidates(best, x);
        const auto [costA, stateA] = a;
        const auto [costB, stateB] = b;
        const auto [costC, stateC] = Follower(second, secondCost, x, kFromRunnerUp);

        // A, being nearer than B, or C leads; the cheaper of B and the other of A and C
        // follows, unless it only repeats the leader's state.
        const V cLeads = costA > costC;
        const V lead = Ops::Select(cLeads, stateC, stateA);
        const V leadCost = Ops::Select(cLeads, costC, costA);
        const V rest = Ops::Select(cLeads, stateA, stateC);
        const V restCost =
            Ops::Select(SameState(rest, lead), kRepeats, Ops::Select(cLeads, costA, costC));
        const V bCost = Ops::Select(SameState(stateB, lead), kRepeats, costB);
        const V bFollows = restCost > bCost;
        best = lead;
        second = Ops::Select(bFollows, stateB, rest);
        secondCost = Ops::Min(Ops::Select(bFollows, bCost, restCost) - leadCost, kCostCaps);
        Ops::StoreLow16((lead & kHowBits) | ((second & kHowBits) << 8), how);
    }

    // The two paths of eight lanes.
    struct Paths {
        V best, second, secondCost;
    };
    static Paths Start(V x, V index) {
        const V state = Pack(x, index, kZero);
        return {state, state, kCostCaps};
    }

    // Lanes 0 to 7 of a row, or 8 to 15.
    template <std::size_t Half> static V Load(const SampleRow& row) {
        return Ops::Load(std::span(row).template subspan<Half * 8, 8>());
    }
    template <std::size_t Half> static void Run(Paths& p, const SampleRow& x, HowRow& how) {
        Step(p.best, p.second, p.secondCost, Load<Half>(x),
             std::span(how).template subspan<Half * 8, 8>());
    }

    static void Search(std::span<const SampleRow> samples, std::size_t warmup,
                       std::span<HowRow> how, std::array<int32_t, kSearchLanes>& startIndex) {
        Paths a = Start(Load<0>(samples[0]), kZero);
        Paths b = Start(Load<1>(samples[0]), kZero);
        for (std::size_t t = 1; t < warmup; ++t) {
            Run<0>(a, samples[t], how[t]);
            Run<1>(b, samples[t], how[t]);
        }
        const auto indexA = Ops::Store(IndexOf(a.best));
        const auto indexB = Ops::Store(IndexOf(b.best));
        std::copy_n(indexA.begin(), 8, startIndex.begin());
        std::copy_n(indexB.begin(), 8, startIndex.begin() + 8);
        a = Start(Load<0>(samples[warmup]), IndexOf(a.best));
        b = Start(Load<1>(samples[warmup]), IndexOf(b.best));
        for (std::size_t t = warmup + 1; t < samples.size(); ++t) {
            Run<0>(a, samples[t], how[t]);
            Run<1>(b, samples[t], how[t]);
        }
    }

    // The beam search: Width paths, the cheapest of which (the leader, kept in place 0) tries
    // the two levels around each sample and every other path the recommended encoder's code;
    // of those Width + 1 candidates the cheapest Width go on, a follower that joins the
    // leader's state dropped. A state's how bits hold the code and the place of the path it
    // came from.
    static constexpr V kBeamHowBits = Same(0x7F);
    template <std::size_t Width> struct Beam {
        std::array<V, Width> state, cost; // place 0 leads, at cost 0
    };

    template <std::size_t Width> static Beam<Width> StartBeam(V x, V index) {
        Beam<Width> b;
        b.state.fill(Pack(x, index, kZero));
        // The copies cost the most, so that the first candidates take their places.
        b.cost.fill(kCostCaps);
        b.cost[0] = kZero;
        return b;
    }

    template <std::size_t Width>
    static void BeamStep(Beam<Width>& b, V x,
                         std::span<std::array<uint8_t, kSearchLanes>, Width> how,
                         std::size_t half) {
        const auto lead = LeaderCandidates(b.state[0], x);
        Beam<Width> n;
        n.state[0] = lead[0].state;
        n.cost[0] = lead[0].cost;
        for (std::size_t i = 1; i < Width; ++i) {
            const Candidate c =
                Follower(b.state[i], b.cost[i], x, Same(static_cast<int32_t>(i) << 4));
            // A path that has joined the leader's would only repeat its steps.
            n.state[i] = c.state;
            n.cost[i] = Ops::Select(SameState(c.state, lead[0].state), kCostCaps, c.cost);
        }
        // The leader's other way takes the place of the costliest follower when it costs no
        // more and differs from the leader's first.
        V worst = n.cost[1];
        for (std::size_t i = 2; i < Width; ++i) {
            worst = Ops::Max(worst, n.cost[i]);
        }
        V open = ~(lead[1].cost > worst) & ~SameState(lead[1].state, lead[0].state);
        for (std::size_t i = 1; i < Width; ++i) {
            const V here = open & (n.cost[i] == worst);
            n.state[i] = Ops::Select(here, lead[1].state, n.state[i]);
            n.cost[i] = Ops::Select(here, lead[1].cost, n.cost[i]);
            open = open & ~here;
        }
        // The cheapest path leads: it changes places with place 0.
        V least = n.cost[0];
        for (std::size_t i = 1; i < Width; ++i) {
            least = Ops::Min(least, n.cost[i]);
        }
        V unmoved = ~(n.cost[0] == least);
        for (std::size_t i = 1; i < Width; ++i) {
            const V here = unmoved & (n.cost[i] == least);
            const V state0 = n.state[0];
            const V cost0 = n.cost[0];
            n.state[0] = Ops::Select(here, n.state[i], state0);
            n.cost[0] = Ops::Select(here, n.cost[i], cost0);
            n.state[i] = Ops::Select(here, state0, n.state[i]);
            n.cost[i] = Ops::Select(here, cost0, n.cost[i]);
            unmoved = unmoved & ~here;
        }
        for (std::size_t i = 0; i < Width; ++i) {
            n.cost[i] = n.cost[i] - least;
            Ops::StoreLowBytes(n.state[i] & kBeamHowBits,
                               std::span(how[i]).subspan(half * 8).template first<8>());
        }
        b = n;
    }

    template <std::size_t Width>
    static void BeamSearch(std::span<const SampleRow> samples, std::size_t warmup,
                           std::span<std::array<std::array<uint8_t, kSearchLanes>, Width>> how,
                           std::array<int32_t, kSearchLanes>& startIndex) {
        auto a = StartBeam<Width>(Load<0>(samples[0]), kZero);
        auto b = StartBeam<Width>(Load<1>(samples[0]), kZero);
        for (std::size_t t = 1; t < samples.size(); ++t) {
            if (t == warmup) {
                // The block starts again from its header sample with the leader's index.
                const V indexA = IndexOf(a.state[0]);
                const V indexB = IndexOf(b.state[0]);
                const auto storedA = Ops::Store(indexA);
                const auto storedB = Ops::Store(indexB);
                std::copy_n(storedA.begin(), 8, startIndex.begin());
                std::copy_n(storedB.begin(), 8, startIndex.begin() + 8);
                a = StartBeam<Width>(Load<0>(samples[warmup]), indexA);
                b = StartBeam<Width>(Load<1>(samples[warmup]), indexB);
                continue;
            }
            BeamStep<Width>(a, Load<0>(samples[t]), how[t], 0);
            BeamStep<Width>(b, Load<1>(samples[t]), how[t], 1);
        }
    }

    static constexpr SearchKernels kKernels = {&Search, &BeamSearch<kNarrowBeam>,
                                               &BeamSearch<kWideBeam>};
};

} // namespace sonabrix::ima
