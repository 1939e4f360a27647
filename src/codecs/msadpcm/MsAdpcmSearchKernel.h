// The search kernels written once over a vector of eight 32-bit lanes, sixteen lanes being two
// vectors. `Ops` supplies the vector type (with the arithmetic, bitwise, shift and comparison
// operators, comparisons giving -1 or 0 per lane) and the lane moves; each build of the kernels
// includes this header with its own Ops. Every value stays within 32 bits: the coefficient pair
// whose products could overflow is never searched.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "codecs/msadpcm/MsAdpcmSearch.h"
#include "codecs/msadpcm/MsAdpcmTables.h"
#include "platform/Bytes.h"

namespace sonabrix::msadpcm {

template <class Ops> struct SearchKernel {
    using V = typename Ops::V;

    // Sample errors are capped here, so that each square stays below 2^27; a path's error
    // relative to the better path of its lane is held below 2^28, so that with the next
    // error's square it stays within 32 bits.
    static constexpr int32_t kDifferenceCap = 11585;
    static constexpr int32_t kFarthestBehind = 1 << 28;
    // The error of the copy a lane starts with besides its live path: above any of the live
    // path's first candidates, so that it loses at once.
    static constexpr int32_t kLosingError = 1 << 27;
    // Errors are summed in 32 bits over at most this many samples at a time: 15 squares below
    // 2^27 stay below 2^31.
    static constexpr std::size_t kErrorRun = 15;

    // Constants live in memory, so that registers stay free for the loop-carried values.
    static constexpr V Same(int32_t v) { return Ops::Make({v, v, v, v, v, v, v, v}); }
    static constexpr V k255 = Same(255);
    static constexpr V kLow4 = Same(15);
    static constexpr V kLow16 = Same(0xFFFF);
    static constexpr V kMinSample = Same(-32768);
    static constexpr V kMaxSample = Same(32767);
    static constexpr V kSeven = Same(7);
    static constexpr V kOne = Same(1);
    static constexpr V kLowestCode = Same(-8);
    static constexpr V kSix = Same(6);
    static constexpr V kMinDeltas = Same(kMinDelta);
    static constexpr V kMaxDeltas = Same(kMaxDelta);
    static constexpr V kDifferenceCaps = Same(kDifferenceCap);
    static constexpr V kFarthestBehinds = Same(kFarthestBehind);
    // Where a candidate comes from, in bit 4 of its state: the leading path or the following.
    static constexpr V kFromLeader = Same(0);
    static constexpr V kFromFollower = Same(1 << 4);

    // Lanes 0 to 7 of sixteen, or 8 to 15.
    template <std::size_t Half> static V Load(const std::array<int32_t, kSearchLanes>& row) {
        return Ops::Load(std::span(row).template subspan<Half * 8, 8>());
    }
    template <std::size_t Half, class T>
    static std::span<T, 8> Part(std::array<T, kSearchLanes>& a) {
        return std::span(a).template subspan<Half * 8, 8>();
    }
    template <std::size_t Half, class T>
    static std::span<const T, 8> Part(const std::array<T, kSearchLanes>& a) {
        return std::span(a).template subspan<Half * 8, 8>();
    }
    // Two 16-bit values in each lane, the first in the low half: a multiply-add of two such
    // lanes gives first x first + second x second.
    template <std::size_t Half> static V PairsOf(const LanePairs& pairs) {
        return Ops::CombinePair(Load<Half>(pairs.second) << 16, Load<Half>(pairs.first));
    }
    // The header's samples, the newer in the low half.
    template <std::size_t Half> static V HeaderOf(std::span<const SampleRow> rows) {
        return Ops::CombinePair(Load<Half>(rows[0]) << 16, Load<Half>(rows[1]));
    }

    static V TruncatedDivide256(V p) { return Ops::SelectNegative(p, p + k255, p) >> 8; }

    static V ClampSample(V r) { return Ops::Min(Ops::Max(r, kMinSample), kMaxSample); }

    static V Signed(V magnitude, V negative) { return (magnitude ^ negative) - negative; }

    static V ClampCode(V code) { return Ops::Min(Ops::Max(code, kLowestCode), kSeven); }

    // The code nearest e / delta, halves away from zero, within -8 to 7. The quotient is taken in
    // single precision, whose rounding only a step of 2^21 or more could move across a whole number
    // or a half; such a step never comes out of 16-bit samples, and either way the code is a valid
    // one.
    static V NearestCode(V e, V delta) { return ClampCode(Ops::NearestQuotient(e, delta)); }

    static void StoreRow(SampleRow& row, V low, V high) {
        Ops::Store(low, Part<0>(row));
        Ops::Store(high, Part<1>(row));
    }

    static void Lay(const PcmBlocks& blocks, std::size_t channels, std::span<SampleRow> rows) {
        static constexpr V kLowPairs = Ops::Make({0, 0, 1, 1, 2, 2, 3, 3});
        static constexpr V kHighPairs = Ops::Make({4, 4, 5, 5, 6, 6, 7, 7});
        // 32 bytes of each block at a time, turned into what the rows take from them: eight
        // stereo frames, or sixteen mono samples as eight pairs.
        const std::size_t step = 16 / channels;
        std::size_t t = 0;
        for (; t + step <= rows.size(); t += step) {
            std::array<V, 8> bytes{};
            for (std::size_t j = 0; j < 8; ++j) {
                bytes[j] =
                    Ops::LoadLittleEndian(blocks[j].subspan(2 * channels * t).template first<32>());
            }
            const auto lanes = Ops::Transpose(bytes);
            for (std::size_t k = 0; k < 8; ++k) {
                if (channels == 2) {
                    StoreRow(rows[t + k], Ops::template SignExtend16<0>(lanes[k]),
                             Ops::template SignExtend16<1>(lanes[k]));
                    continue;
                }
                const V low = Ops::Permute(lanes[k], kLowPairs);
                const V high = Ops::Permute(lanes[k], kHighPairs);
                StoreRow(rows[t + 2 * k], (low << 16) >> 16, (high << 16) >> 16);
                StoreRow(rows[t + 2 * k + 1], low >> 16, high >> 16);
            }
        }
        for (; t < rows.size(); ++t) {
            for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
                const std::size_t at = 2 * (t * channels + lane % channels);
                rows[t][lane] = static_cast<int16_t>(ReadLE16(blocks[lane / 2], at));
            }
        }
    }

    struct Greedy {
        V coefficients, samples, delta; // pairs: newer sample in the low 16 bits
        V errors;                       // the squared errors of the current run
    };

    template <std::size_t Half>
    static Greedy StartGreedy(const GreedyLanes& lanes, std::span<const SampleRow> rows) {
        return {PairsOf<Half>(lanes.pairs), HeaderOf<Half>(rows), Load<Half>(lanes.delta),
                Ops::Splat(0)};
    }

    // A trial's step: the prediction's sum is divided by 256 rounding down, where the decoder
    // truncates toward zero. The sample may then differ from the decoder's by one, which ranks
    // the pairs and settles a step as well, for less work; the codes kept come from the trellis.
    static void GreedyStep(Greedy& g, V x) {
        const V p = Ops::MultiplyAddPairs(g.samples, g.coefficients) >> 8;
        const V code = NearestCode(x - p, g.delta);
        const V r = ClampSample(p + code * g.delta);
        const V difference = Ops::Min(Ops::Abs(x - r), kDifferenceCaps);
        g.errors += Ops::MultiplyAddPairs(difference, difference);
        g.samples = Ops::CombinePair(g.samples << 16, r);
        g.delta = NextDeltaOfCode(g.delta, code);
    }

    template <std::size_t Half> static void FinishGreedy(const Greedy& g, GreedyLanes& lanes) {
        const auto delta = Ops::Store(g.delta);
        std::copy(delta.begin(), delta.end(), lanes.delta.begin() + Half * 8);
    }

    // Sets of lanes coded side by side, so that while one waits for its last sample another's
    // work goes on; all sets have as many rows.
    template <std::size_t Sets>
    static void GreedySets(std::array<std::span<const SampleRow>, Sets> rows,
                           std::array<GreedyLanes*, Sets> lanes) {
        std::array<Greedy, 2 * Sets> g{};
        for (std::size_t k = 0; k < Sets; ++k) {
            g[2 * k] = StartGreedy<0>(*lanes[k], rows[k]);
            g[2 * k + 1] = StartGreedy<1>(*lanes[k], rows[k]);
            lanes[k]->error.fill(0);
        }
        const std::size_t count = rows[0].size();
        for (std::size_t from = 2; from < count; from += kErrorRun) {
            const std::size_t to = std::min(count, from + kErrorRun);
            for (std::size_t n = from; n < to; ++n) {
                for (std::size_t k = 0; k < Sets; ++k) {
                    GreedyStep(g[2 * k], Load<0>(rows[k][n]));
                    GreedyStep(g[2 * k + 1], Load<1>(rows[k][n]));
                }
            }
            for (std::size_t k = 0; k < Sets; ++k) {
                TakeErrors<0>(g[2 * k].errors, lanes[k]->error);
                TakeErrors<1>(g[2 * k + 1].errors, lanes[k]->error);
                g[2 * k].errors = g[2 * k + 1].errors = Ops::Splat(0);
            }
        }
        for (std::size_t k = 0; k < Sets; ++k) {
            FinishGreedy<0>(g[2 * k], *lanes[k]);
            FinishGreedy<1>(g[2 * k + 1], *lanes[k]);
        }
    }

    static void GreedyCode(std::span<const SampleRow> rows, GreedyLanes& lanes) {
        GreedySets<1>({rows}, {&lanes});
    }

    static void GreedyMany(std::span<const std::span<const SampleRow>> rows,
                           std::span<GreedyLanes* const> lanes) {
        switch (rows.size()) {
        case 1:
            GreedySets<1>({rows[0]}, {lanes[0]});
            return;
        case 2:
            GreedySets<2>({rows[0], rows[1]}, {lanes[0], lanes[1]});
            return;
        default:
            GreedySets<3>({rows[0], rows[1], rows[2]}, {lanes[0], lanes[1], lanes[2]});
            return;
        }
    }

    // Sums of products of two samples are kept as the sums of each product's low 16 bits and of
    // the rest, over at most this many samples at a time.
    static constexpr std::size_t kProductRun = 32767;

    // Out of line, so that the loop keeps the sums in registers.
    template <std::size_t Half>
    [[gnu::noinline]] static void AddProducts(V low, V high,
                                              std::array<int64_t, kSearchLanes>& total) {
        const auto lows = Ops::Store(low);
        const auto highs = Ops::Store(high);
        for (std::size_t l = 0; l < 8; ++l) {
            total[Half * 8 + l] += int64_t{highs[l]} * 65536 + lows[l];
        }
    }

    template <std::size_t Half>
    static void CorrelateHalf(std::span<const SampleRow> rows, LaneCorrelations& sums) {
        V zeroLow = Ops::Splat(0);
        V zeroHigh = zeroLow;
        V oneLow = zeroLow;
        V oneHigh = zeroLow;
        V twoLow = zeroLow;
        V twoHigh = zeroLow;
        V before = Load<Half>(rows[0]);
        V last = Load<Half>(rows[1]);
        for (std::size_t from = 2; from < rows.size(); from += kProductRun) {
            const std::size_t to = std::min(rows.size(), from + kProductRun);
            for (std::size_t n = from; n < to; ++n) {
                const V x = Load<Half>(rows[n]);
                const V zero = x * x;
                const V one = x * last;
                const V two = x * before;
                zeroLow += zero & kLow16;
                zeroHigh += zero >> 16;
                oneLow += one & kLow16;
                oneHigh += one >> 16;
                twoLow += two & kLow16;
                twoHigh += two >> 16;
                before = last;
                last = x;
            }
            AddProducts<Half>(zeroLow, zeroHigh, sums.zero);
            AddProducts<Half>(oneLow, oneHigh, sums.one);
            AddProducts<Half>(twoLow, twoHigh, sums.two);
            zeroLow = zeroHigh = oneLow = oneHigh = twoLow = twoHigh = Ops::Splat(0);
        }
    }

    static void Correlate(std::span<const SampleRow> rows, LaneCorrelations& sums) {
        sums = {};
        CorrelateHalf<0>(rows, sums);
        CorrelateHalf<1>(rows, sums);
    }

    // One of the two code paths of eight lanes.
    struct Path {
        V samples, delta; // samples: pairs, the newer in the low 16 bits
        V error;          // relative to the better path of the lane, saturating
    };
    struct TrellisState {
        V coefficients;
        Path first, second;
        V errors; // the better path's errors taken out over the current run
    };
    // A way to go on from a path: the path's error with this sample's, and what it leads to:
    // the sample from bit 16 up, whether it goes on from the second path in bit 4 and the code
    // in bits 0 to 3.
    struct Candidate {
        V error, state;
    };

    // The step after a code, from the code in the low four bits of `code`.
    static V NextDeltaOfCode(V delta, V code) {
        static constexpr V kLowFactors = Ops::Make({230, 230, 230, 230, 307, 409, 512, 614});
        static constexpr V kHighFactors = Ops::Make({768, 614, 512, 409, 307, 230, 230, 230});
        const V factor = Ops::SelectNegative(code << 28, Ops::Permute(kHighFactors, code),
                                             Ops::Permute(kLowFactors, code));
        return Ops::Min(Ops::Max((delta * factor) >> 8, kMinDeltas), kMaxDeltas);
    }

    static Candidate MakeCandidate(V x, V unclamped, V code, V error, V parent) {
        const V r = ClampSample(unclamped);
        const V difference = Ops::Min(Ops::Abs(x - r), kDifferenceCaps);
        // The difference fits the low 16 bits, so the pair multiply-add is its square.
        return {error + Ops::MultiplyAddPairs(difference, difference),
                (r << 16) | parent | (code & kLow4)};
    }

    // The leading path's two ways on: the code of |e| / delta rounded down, and the one above it
    // (below it when the rounded-down code is already the largest). The quotient is taken in
    // single precision, as NearestCode says.
    static std::array<Candidate, 2> LeaderCandidates(V coefficients, const Path& path, V x) {
        const V d = path.delta;
        const V p = TruncatedDivide256(Ops::MultiplyAddPairs(path.samples, coefficients));
        const V e = x - p;
        const V negative = e >> 31;
        // The largest magnitude is 7 above zero, 8 below.
        const V largest = kSeven - negative;
        const V floor = Ops::Min(Ops::Quotient(Ops::Abs(e), d), largest);
        // The other code is one magnitude away: down at the largest, else up; `away` is that
        // direction times the sign of e, as a mask for minus.
        const V away = negative ^ (floor == largest);
        const V code = Signed(floor, negative);
        const V unclamped = p + Signed(floor * d, negative);
        return {MakeCandidate(x, unclamped, code, path.error, kFromLeader),
                MakeCandidate(x, unclamped + Signed(d, away), code + (away | kOne), path.error,
                              kFromLeader)};
    }

    // The following path's one way on: the nearest code.
    static Candidate FollowerCandidate(V coefficients, const Path& path, V x) {
        const V d = path.delta;
        const V p = TruncatedDivide256(Ops::MultiplyAddPairs(path.samples, coefficients));
        const V code = NearestCode(x - p, d);
        return MakeCandidate(x, p + code * d, code, path.error, kFromFollower);
    }

    // The path that a chosen candidate makes: from the second path where its state says so.
    static Path Follow(const Path& first, const Path& second, V state, V error) {
        const V fromSecond = state << 27;
        const V samples = Ops::SelectNegative(fromSecond, second.samples, first.samples);
        const V delta = Ops::SelectNegative(fromSecond, second.delta, first.delta);
        return {Ops::CombinePair(samples << 16, state >> 16), NextDeltaOfCode(delta, state), error};
    }

    // The leading path tries the two codes around its sample, the following path its nearest;
    // of the three the cheapest leads and the next follows, the earlier among equals (the
    // leader's rounded-down code, then its other, then the follower's), unless the next only
    // repeats the leader's samples and step: then the third follows.
    [[gnu::always_inline]] static void TrellisStep(TrellisState& t, V x,
                                                   std::span<uint8_t, 8> howFirst,
                                                   std::span<uint8_t, 8> howSecond) {
        const auto a = LeaderCandidates(t.coefficients, t.first, x);
        const Candidate f = FollowerCandidate(t.coefficients, t.second, x);
        const V aSwap = a[0].error > a[1].error;
        const V aLowError = Ops::Min(a[0].error, a[1].error);
        const V aHighError = Ops::Max(a[0].error, a[1].error);
        const V aLow = Ops::SelectNegative(aSwap, a[1].state, a[0].state);
        const V aHigh = Ops::SelectNegative(aSwap, a[0].state, a[1].state);
        const V fLeads = aLowError > f.error;
        const V fSecond = ~fLeads & (aHighError > f.error);
        const V firstState = Ops::SelectNegative(fLeads, f.state, aLow);
        const V firstError = Ops::SelectNegative(fLeads, f.error, aLowError);
        const V secondState =
            Ops::SelectNegative(fLeads, aLow, Ops::SelectNegative(fSecond, f.state, aHigh));
        const V secondError = Ops::SelectNegative(
            fLeads, aLowError, Ops::SelectNegative(fSecond, f.error, aHighError));
        const V thirdFromF = ~(fLeads | fSecond);
        const V thirdState = Ops::SelectNegative(thirdFromF, f.state, aHigh);
        const V thirdError = Ops::SelectNegative(thirdFromF, f.error, aHighError);
        const Path first = Follow(t.first, t.second, firstState, firstError);
        Path second = Follow(t.first, t.second, secondState, secondError);
        const Path third = Follow(t.first, t.second, thirdState, thirdError);
        // A second path that repeats the first would follow it for good.
        const V repeats = (first.samples == second.samples) & (first.delta == second.delta);
        second.samples = Ops::SelectNegative(repeats, third.samples, second.samples);
        second.delta = Ops::SelectNegative(repeats, third.delta, second.delta);
        second.error = Ops::SelectNegative(repeats, third.error, second.error);
        // The first is the cheaper: its error is the lane's best.
        t.errors += first.error;
        t.first = {first.samples, first.delta, Ops::Splat(0)};
        t.second = {second.samples, second.delta,
                    Ops::Min(second.error - first.error, kFarthestBehinds)};
        Ops::StoreLowBytes(firstState, howFirst);
        Ops::StoreLowBytes(Ops::SelectNegative(repeats, thirdState, secondState), howSecond);
    }

    template <std::size_t Half>
    static TrellisState StartTrellis(std::span<const SampleRow> rows, const TrellisLanes& lanes) {
        // One live path at the start; the other is a copy that can only lose.
        const V samples = HeaderOf<Half>(rows);
        const V delta = Load<Half>(lanes.delta);
        return {PairsOf<Half>(lanes.pairs), Path{samples, delta, Ops::Splat(0)},
                Path{samples, delta, Ops::Splat(kLosingError)}, Ops::Splat(0)};
    }

    template <std::size_t Half> static void TakeErrors(V errors, LaneErrors& sum) {
        const auto each = Ops::Store(errors);
        for (std::size_t l = 0; l < 8; ++l) {
            sum[Half * 8 + l] += static_cast<uint32_t>(each[l]);
        }
    }

    // Adds the better path's error at the end to each lane's; returns which path that is,
    // negative for the second.
    template <std::size_t Half> static V FinishTrellis(const TrellisState& t, LaneErrors& sum) {
        const auto error = Ops::Store(Ops::Min(t.first.error, t.second.error));
        for (std::size_t l = 0; l < 8; ++l) {
            sum[Half * 8 + l] += static_cast<uint32_t>(error[l]);
        }
        return t.first.error > t.second.error;
    }

    // One sample back: the code of the path each lane is on; path becomes the one it came from.
    template <std::size_t Half> static V TraceStep(const HowRow& how, V& path) {
        const V choice = Ops::SelectNegative(path, Ops::LoadBytes(Part<Half>(how.second)),
                                             Ops::LoadBytes(Part<Half>(how.first)));
        path = choice << 27;
        return choice & kLow4;
    }

    // Eight of the lanes traced back through the codes and paths how stored, from the path
    // the end of the trellis chose: the last samples one by one, then eight at a time, each
    // lane's codes stored in turn.
    template <std::size_t Half>
    static void TraceBack(V path, std::span<const HowRow> how, std::span<uint8_t> codes) {
        const std::size_t count = how.size();
        std::size_t n = count;
        for (; n % 8 != 0; --n) {
            const auto code = Ops::Store(TraceStep<Half>(how[n - 1], path));
            for (std::size_t l = 0; l < 8; ++l) {
                codes[(Half * 8 + l) * count + n - 1] = static_cast<uint8_t>(code[l]);
            }
        }
        std::array<V, 8> eight{};
        for (; n > 0; n -= 8) {
            for (std::size_t k = 8; k-- > 0;) {
                eight[k] = TraceStep<Half>(how[n - 8 + k], path);
            }
            const auto lane = [&](std::size_t l) {
                return codes.subspan((Half * 8 + l) * count + n - 8).template first<8>();
            };
            Ops::StoreLowBytesByLane(
                eight, {lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7)});
        }
    }

    // Both halves of the lanes side by side, from the first sample to the last and back.
    static void Trellis(std::span<const SampleRow> rows, TrellisLanes& lanes, std::span<HowRow> how,
                        std::span<uint8_t> codes) {
        lanes.error.fill(0);
        const std::size_t count = rows.size() - 2;
        TrellisState a = StartTrellis<0>(rows, lanes);
        TrellisState b = StartTrellis<1>(rows, lanes);
        for (std::size_t from = 0; from < count; from += kErrorRun) {
            const std::size_t to = std::min(count, from + kErrorRun);
            for (std::size_t n = from; n < to; ++n) {
                HowRow& h = how[n];
                TrellisStep(a, Load<0>(rows[n + 2]), Part<0>(h.first), Part<0>(h.second));
                TrellisStep(b, Load<1>(rows[n + 2]), Part<1>(h.first), Part<1>(h.second));
            }
            TakeErrors<0>(a.errors, lanes.error);
            TakeErrors<1>(b.errors, lanes.error);
            a.errors = b.errors = Ops::Splat(0);
        }
        const auto used = std::span<const HowRow>(how).first(count);
        TraceBack<0>(FinishTrellis<0>(a, lanes.error), used, codes);
        TraceBack<1>(FinishTrellis<1>(b, lanes.error), used, codes);
    }

    static constexpr SearchKernels kKernels = {&Lay, &Correlate, &GreedyCode, &GreedyMany,
                                               &Trellis};
};

} // namespace sonabrix::msadpcm
