// Encodes 16-bit PCM into Microsoft ADPCM blocks, eight blocks side by side through the search
// kernels. Only the record's pairs whose coefficients are multiples of 256 are searched (of the
// standard ones {256, 0}, {512, -256} and {0, 0}), where it has any: their predictions are whole
// numbers, so decoders that divide the prediction by 256 and those that shift it decode the
// blocks alike. Every block channel is coded with every such pair greedily (the nearest code each
// time), sixteen pair trials side by side; the closest pair (mono: the closest two, the better
// kept) is then coded by a trellis that keeps 4 paths at Fast, 8 at Default and 16 at Best.
// A block's step settles where a greedy coding with its pair reaches over the frames just before
// it, as if the step had carried on, so that blocks need not wait for each other (a stream's
// first block from the smallest step); the trellis starts from that step and a few around it,
// and the header holds the one its best path came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/EncoderQuality.h>

#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "codecs/msadpcm/MsAdpcmSearch.h"

namespace sonabrix::msadpcm {

class MsAdpcmBlockEncoder {
public:
    MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels,
                        EncoderQuality quality = EncoderQuality::Default);

    // Whether the record has a pair the encoder can search: not both coefficients -32768,
    // whose products would overflow 32 bits.
    static bool CanEncode(const MsAdpcmFormat& format);

    const MsAdpcmFormat& Format() const { return format_; }
    // Encodes whole blocks: samplesPerBlock interleaved frames of pcm for each blockAlign bytes
    // of blocks.
    void Encode(std::span<const uint8_t> pcm, std::span<uint8_t> blocks);
    // Forgets the frames before, as at the start of a stream.
    void Reset() { streamStart_ = true; }

    static constexpr std::size_t kBlocksAtOnce = kSearchLanes / 2;
    // The frames before a block over which its steps settle.
    static constexpr std::size_t kWarmup = 32;

private:
    // What a block channel is written with: the candidate pair, the starting step and, in
    // codes_ at the unit's place, the codes.
    struct Outcome {
        std::size_t candidate = 0;
        int32_t delta = 0;
        uint64_t error = 0;
    };

    // Sixteen pair trials on the samples of rows_: which unit and candidate each lane tries,
    // from which step.
    struct Trial {
        std::array<std::size_t, kSearchLanes> unit{};
        std::array<std::size_t, kSearchLanes> candidate{};
        std::array<std::size_t, kSearchLanes> block{}; // of the eight, by lane
        std::array<bool, kSearchLanes> valid{};        // false: a repeat that counts for nothing
        GreedyLanes greedy;
    };

    // Lays out blocks [first, first + count) of pcm in the lanes, each after its warm-up.
    void Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count);
    // Every lane's outcome; with streamStart the group's first block is the stream's and
    // starts with the smallest step.
    void Search(bool streamStart);
    // The candidates of block j's two lanes by the greedy trials: stereo, each channel's best;
    // mono, the block's best two, the lower index first among equals (with a single pair, that
    // pair twice).
    std::array<std::size_t, 2> ChooseByTrial(std::size_t j) const;
    // Codes every unit (a block channel: every lane when stereo, the even lanes when mono) with
    // every candidate greedily over rows_, a group of trials at a time, filling trialError_ and
    // trialDelta_.
    void TryPairs(bool streamStart);
    // Sets up the trials of a group: stereo, candidate `group` on every lane; mono, candidates
    // 2 group and 2 group + 1.
    void PrepareTrial(Trial& trial, std::size_t group) const;
    // A block's starting step from the one its warm-up settled: the smallest at the start of a
    // stream, and at most what a header holds.
    static LaneValues StartingSteps(const LaneValues& settled, bool streamStart,
                                    std::span<const std::size_t, kSearchLanes> block);
    // The trellis over rows_ with the lanes' candidates, each from the step its trial settled;
    // each unit's closest lane kept.
    void TrellisOfChoices(std::span<const std::array<std::size_t, 2>, kBlocksAtOnce> picks);
    // Keeps lane `lane` of the trellis codes as unit's outcome when it is closer.
    void KeepIfCloser(std::size_t unit, std::size_t candidate, std::size_t lane,
                      const TrellisLanes& trellis);
    // The header and the codes of block j of the lanes.
    void WriteBlock(std::size_t j, std::span<uint8_t> block) const;
    // Keeps the last kWarmup frames of what came before and pcm.
    void Remember(std::span<const uint8_t> pcm);

    MsAdpcmFormat format_;
    const SearchKernels& kernels_;
    std::size_t paths_;                        // kept by the trellis
    std::size_t codeCount_;                    // codes per block channel
    std::vector<std::size_t> candidates_;      // indices of the searchable pairs
    std::vector<SampleRow> rows_;              // per frame the lanes' samples, the warm-up first
    std::array<Trial, kMaxGreedySets> trials_; // coded side by side
    TrellisLanes trellis_;
    std::vector<HowRow> how_;                     // paths_ rows per code
    std::vector<uint8_t> laneCodes_;              // the trellis codes of each lane in turn
    std::vector<uint64_t> trialError_;            // per unit and candidate
    std::vector<int32_t> trialDelta_;             // the step each trial started from
    std::array<Outcome, kSearchLanes> outcome_{}; // per unit
    std::vector<uint8_t> codes_;                  // per unit its codes in turn
    std::vector<int16_t> before_;                 // the kWarmup frames before the next block
    std::vector<uint8_t> silence_;                // a block of PCM for the lanes without one
    bool streamStart_ = true;
};

} // namespace sonabrix::msadpcm
