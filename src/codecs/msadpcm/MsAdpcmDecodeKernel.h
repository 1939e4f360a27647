// The lane decoder written once over a vector of eight 32-bit lanes; each build includes this
// header with its own Ops (as the search kernels do), which also gathers a step's codes of
// every block and spreads its samples back to their blocks. Every value stays within 32 bits:
// the groups hold no pair whose sums could leave them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "codecs/msadpcm/MsAdpcmDecodeLanes.h"
#include "codecs/msadpcm/MsAdpcmTables.h"

namespace sonabrix::msadpcm {

template <class Ops> struct DecodeKernel {
    using V = typename Ops::V;

    // Frames decoded between a load of codes and a store of samples.
    static constexpr std::size_t kRun = 8;

    static constexpr V Same(int32_t v) { return Ops::Make({v, v, v, v, v, v, v, v}); }
    static constexpr V k255 = Same(255);
    static constexpr V kMinSample = Same(-32768);
    static constexpr V kMaxSample = Same(32767);
    static constexpr V kMinDeltas = Same(kMinDelta);
    static constexpr V kMaxDeltas = Same(kMaxDelta);
    // The step factors by the low three bits of the signed code: codes from 0 up, codes below 0.
    static constexpr V kFactorsUp =
        Ops::Make({kAdaptation[0], kAdaptation[1], kAdaptation[2], kAdaptation[3], kAdaptation[4],
                   kAdaptation[5], kAdaptation[6], kAdaptation[7]});
    static constexpr V kFactorsDown =
        Ops::Make({kAdaptation[8], kAdaptation[9], kAdaptation[10], kAdaptation[11],
                   kAdaptation[12], kAdaptation[13], kAdaptation[14], kAdaptation[15]});

    struct State {
        V coefficients, samples, delta;
    };

    // Where a group's codes come from and its samples go.
    struct Window {
        std::array<std::span<const uint8_t>, kDecodeLanes> codes;
        std::array<std::span<uint8_t>, kDecodeLanes> pcm;
    };

    // One frame of every lane from its signed code.
    static V Expand(State& s, V code) {
        const V sum = Ops::MultiplyAddPairs(s.samples, s.coefficients);
        // Toward zero: a negative sum is raised by 255 before the shift.
        const V predicted = Ops::SelectNegative(sum, sum + k255, sum) >> 8;
        const V sample = Ops::Min(Ops::Max(predicted + code * s.delta, kMinSample), kMaxSample);
        s.samples = Ops::CombinePair(s.samples << 16, sample);
        const V factor = Ops::SelectNegative(code, Ops::Permute(kFactorsDown, code),
                                             Ops::Permute(kFactorsUp, code));
        s.delta = Ops::Min(Ops::Max((s.delta * factor) >> 8, kMinDeltas), kMaxDeltas);
        return sample;
    }

    template <std::size_t N, class T, std::size_t... I>
    static std::array<std::span<T, N>, sizeof...(I)>
    Windows(const std::array<std::span<T>, kDecodeLanes>& spans, std::size_t at,
            std::index_sequence<I...>) {
        return {spans[I].subspan(at).template first<N>()...};
    }

    // Each lane's codes of frames `frame` to `frame` + 7, the first in the top four bits.
    template <std::size_t kChannels> static V Codes(const Window& w, std::size_t frame) {
        if constexpr (kChannels == 2) {
            return Ops::NibblesOfEach(Windows<8>(w.codes, frame, std::make_index_sequence<4>()));
        } else {
            return Ops::BigEndianOfEach(
                Windows<4>(w.codes, frame / 2, std::make_index_sequence<8>()));
        }
    }

    template <std::size_t kChannels>
    static void Store(std::span<const V, kRun> samples, const Window& w, std::size_t frame) {
        if constexpr (kChannels == 2) {
            Ops::StoreLanePairsByStep(samples,
                                      Windows<32>(w.pcm, 4 * frame, std::make_index_sequence<4>()));
        } else {
            Ops::StoreLanesByStep(samples,
                                  Windows<16>(w.pcm, 2 * frame, std::make_index_sequence<8>()));
        }
    }

    template <std::size_t kChannels, std::size_t G>
    static void Run(std::array<State, G>& s, const std::array<Window, G>& w, std::size_t frame) {
        std::array<V, G> codes;
        for (std::size_t g = 0; g < G; ++g) {
            codes[g] = Codes<kChannels>(w[g], frame);
        }
        std::array<std::array<V, kRun>, G> samples;
        for (std::size_t n = 0; n < kRun; ++n) {
            for (std::size_t g = 0; g < G; ++g) {
                samples[g][n] = Expand(s[g], codes[g] >> 28);
                codes[g] = codes[g] << 4;
            }
        }
        for (std::size_t g = 0; g < G; ++g) {
            Store<kChannels>(samples[g], w[g], frame);
        }
    }

    // G groups side by side.
    template <std::size_t kChannels, std::size_t G>
    static void DecodeSideBySide(std::span<const LaneGroup, G> groups, std::size_t frames) {
        constexpr std::size_t kBlocks = kDecodeLanes / kChannels;
        std::array<State, G> s;
        std::array<Window, G> w;
        for (std::size_t g = 0; g < G; ++g) {
            const LaneGroup& group = groups[g];
            s[g] = {Ops::Load(group.coefficients), Ops::Load(group.samples),
                    Ops::Load(group.delta)};
            w[g] = {group.codes, group.pcm};
        }
        const std::size_t whole = frames - frames % kRun;
        for (std::size_t f = 0; f < whole; f += kRun) {
            Run<kChannels, G>(s, w, f);
        }
        const std::size_t rest = frames - whole;
        if (rest == 0) {
            return;
        }
        // The last frames from copies of their codes, zeros after them, into a scratch.
        constexpr std::size_t kCodeBytes = kRun * kChannels / 2;
        constexpr std::size_t kPcmBytes = kRun * 2 * kChannels;
        std::array<std::array<std::array<uint8_t, kCodeBytes>, kBlocks>, G> codes{};
        std::array<std::array<std::array<uint8_t, kPcmBytes>, kBlocks>, G> pcm{};
        std::array<Window, G> tail;
        const std::size_t codeBytes = (rest * kChannels + 1) / 2;
        for (std::size_t g = 0; g < G; ++g) {
            for (std::size_t b = 0; b < kBlocks; ++b) {
                const auto from = w[g].codes[b].subspan(whole * kChannels / 2, codeBytes);
                std::copy(from.begin(), from.end(), codes[g][b].begin());
                tail[g].codes[b] = codes[g][b];
                tail[g].pcm[b] = pcm[g][b];
            }
        }
        Run<kChannels, G>(s, tail, 0);
        for (std::size_t g = 0; g < G; ++g) {
            for (std::size_t b = 0; b < kBlocks; ++b) {
                const auto to = w[g].pcm[b].subspan(whole * 2 * kChannels, rest * 2 * kChannels);
                std::copy_n(pcm[g][b].begin(), to.size(), to.begin());
            }
        }
    }

    template <std::size_t kChannels>
    static void DecodeGroups(std::span<const LaneGroup> groups, std::size_t frames) {
        if (groups.size() == kLaneGroups) {
            DecodeSideBySide<kChannels, kLaneGroups>(groups.first<kLaneGroups>(), frames);
        } else {
            DecodeSideBySide<kChannels, 1>(groups.first<1>(), frames);
        }
    }

    static void Decode(std::span<const LaneGroup> groups, std::size_t channels,
                       std::size_t frames) {
        if (channels == 2) {
            DecodeGroups<2>(groups, frames);
        } else {
            DecodeGroups<1>(groups, frames);
        }
    }
};

} // namespace sonabrix::msadpcm
