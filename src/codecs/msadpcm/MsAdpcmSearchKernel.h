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
    // Above every candidate's error: a candidate dropped, or none.
    static constexpr int32_t kNoCandidate = 0x7FFFFFFF;
    // Errors are summed in 32 bits over at most this many samples at a time: 15 squares below
    // 2^27 stay below 2^31.
    static constexpr std::size_t kErrorRun = 15;
    static constexpr int32_t kBeamDifferenceCap = 23170;
    static constexpr int32_t kBeamFarthestBehind = 1 << 30;
    static constexpr std::size_t kBeamErrorRun = 3;

    // Constants live in memory, so that registers stay free for the loop-carried values.
    static constexpr V Same(int32_t v) { return Ops::Make({v, v, v, v, v, v, v, v}); }
    static constexpr V k255 = Same(255);
    static constexpr V kLow4 = Same(15);
    static constexpr V kMinSample = Same(-32768);
    static constexpr V kMaxSample = Same(32767);
    static constexpr V kSeven = Same(7);
    static constexpr V kOne = Same(1);
    static constexpr V kLowestCode = Same(-8);
    static constexpr V kSix = Same(6);
    static constexpr V kNoCandidates = Same(kNoCandidate);
    static constexpr V kMinDeltas = Same(kMinDelta);
    static constexpr V kMaxDeltas = Same(kMaxDelta);
    static constexpr V kDifferenceCaps = Same(kDifferenceCap);
    static constexpr V kFarthestBehinds = Same(kFarthestBehind);
    static constexpr V kBeamDifferenceCaps = Same(kBeamDifferenceCap);
    static constexpr V kBeamFarthestBehinds = Same(kBeamFarthestBehind);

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
    // truncates toward zero; for the pairs of multiples of 256 the two agree, and for others the
    // sample may differ from the decoder's by one, which ranks the pairs and settles a step as
    // well, for less work. The codes kept come from the trellis.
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

    // One code path of eight lanes.
    struct Path {
        V samples, delta; // samples: pairs, the newer in the low 16 bits
        V error;          // relative to the best path of the lane, saturating
    };
    template <std::size_t Paths> struct Beam {
        V coefficients;
        std::array<Path, Paths> paths; // the best first
        V errors;                      // the best path's errors taken out over the current run
    };
    // Each path tries the two codes either side of its quotient (moved inside -8 to 7 at the
    // ends): trying a third, beyond the nearer, came no closer.
    static constexpr std::size_t kTries = 2;
    // The ways on from every path: the error with this sample's, the path each leads to, and
    // how: the path it goes on from in bits 4 to 7 and the code in bits 0 to 3.
    template <std::size_t Paths> struct Candidates {
        std::array<V, kTries * Paths> error, samples, delta, how;
    };

    // The step after a code, from the code in the low four bits of `code`.
    static V NextDeltaOfCode(V delta, V code) {
        static constexpr V kLowFactors = Ops::Make({230, 230, 230, 230, 307, 409, 512, 614});
        static constexpr V kHighFactors = Ops::Make({768, 614, 512, 409, 307, 230, 230, 230});
        const V factor = Ops::SelectNegative(code << 28, Ops::Permute(kHighFactors, code),
                                             Ops::Permute(kLowFactors, code));
        return Ops::Min(Ops::Max((delta * factor) >> 8, kMinDeltas), kMaxDeltas);
    }

    // The candidates of every path. The quotient is taken in single precision, as NearestCode
    // says; the codes are distinct, so no two candidates of one path are the same.
    template <std::size_t Paths>
    static void Extend(const Beam<Paths>& beam, V x, Candidates<Paths>& c) {
        for (std::size_t i = 0; i < Paths; ++i) {
            const Path& path = beam.paths[i];
            const V d = path.delta;
            const V p = TruncatedDivide256(Ops::MultiplyAddPairs(path.samples, beam.coefficients));
            const V nearest = NearestCode(x - p, d);
            const V below = (nearest * d) > (x - p);
            V code = Ops::Min(Ops::Max(nearest + below, kLowestCode), kSix);
            V unclamped = p + code * d;
            const V from = Ops::Splat(static_cast<int32_t>(i << 4));
            const V older = path.samples << 16;
            for (std::size_t k = 0; k < kTries; ++k) {
                const std::size_t at = kTries * i + k;
                const V r = ClampSample(unclamped);
                const V difference = Ops::Min(Ops::Abs(x - r), kBeamDifferenceCaps);
                // The difference fits the low 16 bits, so the pair multiply-add is its square.
                c.error[at] = path.error + Ops::MultiplyAddPairs(difference, difference);
                c.samples[at] = Ops::CombinePair(older, r);
                c.delta[at] = NextDeltaOfCode(d, code);
                c.how[at] = from | (code & kLow4);
                code += kOne;
                unclamped += d;
            }
        }
    }

    // The cheapest of the candidates, the earlier among equals; with Drop, first drops those
    // with the samples and step of the path taken before.
    template <bool Drop, std::size_t Paths>
    [[gnu::always_inline]] static Path Cheapest(Candidates<Paths>& c, const Path& taken, V& from) {
        Path cheapest{c.samples[0], c.delta[0], kNoCandidates};
        from = c.how[0];
        for (std::size_t at = 0; at < kTries * Paths; ++at) {
            V error = c.error[at];
            if constexpr (Drop) {
                const V same = (c.samples[at] == taken.samples) & (c.delta[at] == taken.delta);
                error = error | (same & kNoCandidates);
                c.error[at] = error;
            }
            const V cheaper = cheapest.error > error;
            cheapest.error = Ops::Min(cheapest.error, error);
            cheapest.samples = Ops::SelectNegative(cheaper, c.samples[at], cheapest.samples);
            cheapest.delta = Ops::SelectNegative(cheaper, c.delta[at], cheapest.delta);
            from = Ops::SelectNegative(cheaper, c.how[at], from);
        }
        return cheapest;
    }

    // The beam goes on with the cheapest candidates, each path once: a candidate with the
    // samples and step of one already taken is dropped, since it could only follow it. Where
    // fewer remain than paths, the rest repeat one and lose at once.
    template <std::size_t Half, std::size_t Paths>
    [[gnu::always_inline]] static void BeamStep(Beam<Paths>& beam, V x,
                                                std::span<HowRow, Paths> how) {
        Candidates<Paths> c;
        Extend(beam, x, c);
        V from;
        Path taken = Cheapest<false>(c, beam.paths[0], from);
        // The first is the cheapest: its error is the lane's best.
        const V best = taken.error;
        beam.errors += best;
        for (std::size_t s = 0;; ++s) {
            beam.paths[s] = {taken.samples, taken.delta,
                             Ops::Min(taken.error - best, kBeamFarthestBehinds)};
            Ops::StoreLowBytes(from, Part<Half>(how[s]));
            if (s + 1 == Paths) {
                return;
            }
            taken = Cheapest<true>(c, taken, from);
        }
    }

    // The steps a block may start with, in eighths of the settled one, by path: the beam
    // starts from several, and the block's header holds the one its best path came from.
    static constexpr std::array<int32_t, kMaxPaths> kStartEighths = {8,  4, 16, 2, 32, 6,  12, 1,
                                                                     64, 3, 24, 5, 10, 20, 48, 40};

    static int32_t StartingStep(int32_t settled, std::size_t path) {
        const int32_t step = (settled * kStartEighths[path]) >> 3;
        return std::clamp(step, kMinDelta, kMaxHeaderDelta);
    }

    template <std::size_t Half, std::size_t Paths>
    static Beam<Paths> StartBeam(std::span<const SampleRow> rows, const TrellisLanes& lanes) {
        Beam<Paths> beam{PairsOf<Half>(lanes.pairs), {}, Ops::Splat(0)};
        const auto settled = Part<Half>(lanes.delta);
        for (std::size_t s = 0; s < Paths; ++s) {
            std::array<int32_t, 8> step{};
            for (std::size_t l = 0; l < 8; ++l) {
                step[l] = StartingStep(settled[l], s);
            }
            beam.paths[s] = {HeaderOf<Half>(rows), Ops::Make(step), Ops::Splat(0)};
        }
        return beam;
    }

    // The starting step of the path each lane's best path came from.
    template <std::size_t Half> static void TakeStart(V path, TrellisLanes& lanes) {
        const auto start = Ops::Store(path);
        for (std::size_t l = 0; l < 8; ++l) {
            int32_t& delta = lanes.delta[Half * 8 + l];
            delta = StartingStep(delta, static_cast<std::size_t>(start[l]));
        }
    }

    template <std::size_t Half> static void TakeErrors(V errors, LaneErrors& sum) {
        const auto each = Ops::Store(errors);
        for (std::size_t l = 0; l < 8; ++l) {
            sum[Half * 8 + l] += static_cast<uint32_t>(each[l]);
        }
    }

    // Adds the best path's error at the end to each lane's; returns which path that is.
    template <std::size_t Half, std::size_t Paths>
    static V FinishBeam(const Beam<Paths>& beam, LaneErrors& sum) {
        V error = beam.paths[0].error;
        V which = Ops::Splat(0);
        for (std::size_t s = 1; s < Paths; ++s) {
            const V better = error > beam.paths[s].error;
            error = Ops::Min(error, beam.paths[s].error);
            which = Ops::SelectNegative(better, Ops::Splat(static_cast<int32_t>(s)), which);
        }
        TakeErrors<Half>(error, sum);
        return which;
    }

    // One sample back: the code of the path each lane is on; path becomes the one it came from.
    template <std::size_t Half, std::size_t Paths>
    static V TraceStep(std::span<const HowRow, Paths> how, V& path) {
        V choice = Ops::Splat(0);
        for (std::size_t s = 0; s < Paths; ++s) {
            choice = Ops::SelectNegative(path == Ops::Splat(static_cast<int32_t>(s)),
                                         Ops::LoadBytes(Part<Half>(how[s])), choice);
        }
        path = choice >> 4;
        return choice & kLow4;
    }

    // Eight of the lanes traced back through the codes and paths how stored (Paths rows a
    // sample), from the path the end of the beam chose: the last samples one by one, then eight
    // at a time, each lane's codes stored in turn.
    template <std::size_t Half, std::size_t Paths>
    static V TraceBack(V path, std::span<const HowRow> how, std::span<uint8_t> codes) {
        const std::size_t count = how.size() / Paths;
        const auto at = [&](std::size_t n) {
            return how.subspan(n * Paths).template first<Paths>();
        };
        std::size_t n = count;
        for (; n % 8 != 0; --n) {
            const auto code = Ops::Store(TraceStep<Half, Paths>(at(n - 1), path));
            for (std::size_t l = 0; l < 8; ++l) {
                codes[(Half * 8 + l) * count + n - 1] = static_cast<uint8_t>(code[l]);
            }
        }
        std::array<V, 8> eight{};
        for (; n > 0; n -= 8) {
            for (std::size_t k = 8; k-- > 0;) {
                eight[k] = TraceStep<Half, Paths>(at(n - 8 + k), path);
            }
            const auto lane = [&](std::size_t l) {
                return codes.subspan((Half * 8 + l) * count + n - 8).template first<8>();
            };
            Ops::StoreLowBytesByLane(
                eight, {lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7)});
        }
        return path;
    }

    // Both halves of the lanes side by side, from the first sample to the last and back.
    template <std::size_t Paths>
    static void BeamSearch(std::span<const SampleRow> rows, TrellisLanes& lanes,
                           std::span<HowRow> how, std::span<uint8_t> codes) {
        lanes.error.fill(0);
        const std::size_t count = rows.size() - 2;
        auto a = StartBeam<0, Paths>(rows, lanes);
        auto b = StartBeam<1, Paths>(rows, lanes);
        for (std::size_t from = 0; from < count; from += kBeamErrorRun) {
            const std::size_t to = std::min(count, from + kBeamErrorRun);
            for (std::size_t n = from; n < to; ++n) {
                const auto h = how.subspan(n * Paths).template first<Paths>();
                BeamStep<0>(a, Load<0>(rows[n + 2]), h);
                BeamStep<1>(b, Load<1>(rows[n + 2]), h);
            }
            TakeErrors<0>(a.errors, lanes.error);
            TakeErrors<1>(b.errors, lanes.error);
            a.errors = b.errors = Ops::Splat(0);
        }
        const auto used = std::span<const HowRow>(how).first(count * Paths);
        TakeStart<0>(TraceBack<0, Paths>(FinishBeam<0>(a, lanes.error), used, codes), lanes);
        TakeStart<1>(TraceBack<1, Paths>(FinishBeam<1>(b, lanes.error), used, codes), lanes);
    }

    static void Trellis(std::span<const SampleRow> rows, std::size_t paths, TrellisLanes& lanes,
                        std::span<HowRow> how, std::span<uint8_t> codes) {
        switch (paths) {
        case 4:
            BeamSearch<4>(rows, lanes, how, codes);
            return;
        case 8:
            BeamSearch<8>(rows, lanes, how, codes);
            return;
        default:
            BeamSearch<kMaxPaths>(rows, lanes, how, codes);
            return;
        }
    }

    static constexpr SearchKernels kKernels = {&Lay, &GreedyMany, &Trellis};
};

} // namespace sonabrix::msadpcm
