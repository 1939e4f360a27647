// Encodes 16-bit PCM into Microsoft ADPCM blocks, eight blocks side by side through the search
// kernels. Each block channel's coefficient pair is chosen by how well the pair codes it, then a
// two-path trellis codes it with that pair:
// - Fast ranks the searchable pairs of the record by how well they predict each sample of the
//   block from the two before it (no coding), a stereo block's channels each with its best pair,
//   a mono block with its best two, the better trellis kept;
// - Default codes every block channel with every pair greedily (the nearest code each time),
//   sixteen pair trials side by side, and takes the closest (mono: the closest two);
// - Best runs the trellis itself with every pair and keeps the closest.
// A block starts with the step that a greedy coding with its pair reaches over the frames just
// before it, as if the step had carried on, so that blocks need not wait for each other; a
// stream's first block starts with the smallest step.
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
        TrellisLanes lanes;
        GreedyLanes greedy;
    };

    // Lays out blocks [first, first + count) of pcm in the lanes, each after its warm-up.
    void Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count);
    // Every lane's outcome; with streamStart the group's first block is the stream's and
    // starts with the smallest step.
    void Search(bool streamStart);
    // How badly the candidate predicts the lane's block: the sum over its coded samples of
    // (256 x[n] - first x x[n - 1] - second x x[n - 2])^2, from the lane's sums.
    double Residual(std::size_t candidate, std::size_t lane) const;
    // The candidates of block j's two lanes by prediction: stereo, each channel's best; mono,
    // the block's best two, the lower index first among equals (with a single pair, that pair
    // twice).
    std::array<std::size_t, 2> Choose(std::size_t j) const;
    // The candidates of block j's two lanes by the greedy trials, in the same shape.
    std::array<std::size_t, 2> ChooseByTrial(std::size_t j) const;
    // Codes every unit (a block channel: every lane when stereo, the even lanes when mono) with
    // every candidate, a group of trials at a time over rows_: greedily, filling trialError_ and
    // trialDelta_, or with the trellis, keeping each unit's closest in outcome_ and codes_.
    void TryPairs(bool streamStart, bool trellis);
    // Sets up the trials of a group: stereo, candidate `group` on every lane; mono, candidates
    // 2 group and 2 group + 1.
    void PrepareTrial(Trial& trial, std::size_t group) const;
    // A block's starting step from the one its warm-up settled: the smallest at the start of a
    // stream, and at most what a header holds.
    static LaneValues StartingSteps(const LaneValues& settled, bool streamStart,
                                    std::span<const std::size_t, kSearchLanes> block);
    // The starting steps of the lanes of trellis_ or a trial with their pairs.
    void SettleSteps(const std::vector<SampleRow>& rows, LanePairs pairs, bool streamStart,
                     std::span<const std::size_t, kSearchLanes> block, LaneValues& delta);
    // The trellis over rows_ with the lanes' candidates; each unit's closest lane kept.
    void TrellisOfChoices(std::span<const std::array<std::size_t, 2>, kBlocksAtOnce> picks,
                          bool streamStart);
    // Keeps lane `lane` of the trellis codes as unit's outcome when it is closer.
    void KeepIfCloser(std::size_t unit, std::size_t candidate, std::size_t lane,
                      const TrellisLanes& trellis);
    // The header and the codes of block j of the lanes.
    void WriteBlock(std::size_t j, std::span<uint8_t> block) const;
    // Keeps the last kWarmup frames of what came before and pcm.
    void Remember(std::span<const uint8_t> pcm);

    MsAdpcmFormat format_;
    const SearchKernels& kernels_;
    EncoderQuality quality_;
    std::size_t codeCount_;                    // codes per block channel
    std::vector<std::size_t> candidates_;      // indices of the searchable pairs
    std::vector<SampleRow> rows_;              // per frame the lanes' samples, the warm-up first
    std::array<Trial, kMaxGreedySets> trials_; // coded side by side
    LaneCorrelations sums_;
    GreedyLanes greedy_;
    TrellisLanes trellis_;
    std::vector<HowRow> how_;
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
