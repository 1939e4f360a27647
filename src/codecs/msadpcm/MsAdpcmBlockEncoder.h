// Encodes 16-bit PCM into Microsoft ADPCM blocks, eight blocks side by side through the search
// kernels, two lanes each: a stereo block's channels, or the two coefficient pairs that rank best
// for a mono block, the better trellis kept. The searchable pairs of the record rank by how well
// they predict each sample of the block from the two before it. A block starts with the step that
// a greedy coding with its pair reaches over the frames just before it, as if the step had
// carried on, so that blocks need not wait for each other; a stream's first block starts with
// the smallest step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/msadpcm/MsAdpcmFormat.h"
#include "codecs/msadpcm/MsAdpcmSearch.h"

namespace sonabrix::msadpcm {

class MsAdpcmBlockEncoder {
public:
    MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels);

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
    // Lays out blocks [first, first + count) of pcm in the lanes, each after its warm-up.
    void Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count);
    // The pairs and starting steps of every lane, then their trellis codes; with streamStart the
    // group's first block is the stream's and starts with the smallest step.
    void Search(bool streamStart);
    // How badly the candidate predicts the lane's block: the sum over its coded samples of
    // (256 x[n] - first x x[n - 1] - second x x[n - 2])^2, from the lane's sums.
    double Residual(std::size_t candidate, std::size_t lane) const;
    // The candidates of block j's two lanes: stereo, each channel's best; mono, the block's best
    // two, the lower index first among equals (with a single pair, that pair twice).
    std::array<std::size_t, 2> Choose(std::size_t j) const;
    // The header and the codes of block j of the lanes.
    void WriteBlock(std::size_t j, std::span<uint8_t> block) const;
    // Keeps the last kWarmup frames of what came before and pcm.
    void Remember(std::span<const uint8_t> pcm);

    MsAdpcmFormat format_;
    const SearchKernels& kernels_;
    std::size_t codeCount_;               // codes per block channel
    std::vector<std::size_t> candidates_; // indices of the searchable pairs
    std::vector<SampleRow> rows_;         // per frame the lanes' samples, the warm-up first
    LaneCorrelations sums_;
    GreedyLanes warmup_;
    TrellisLanes trellis_;
    std::array<std::size_t, kSearchLanes> chosen_{}; // the candidate of each lane's trellis
    std::vector<HowRow> how_;
    std::vector<uint8_t> codes_;   // each lane's codes in turn
    std::vector<int16_t> before_;  // the kWarmup frames before the next block, interleaved
    std::vector<uint8_t> silence_; // a block of PCM for the lanes without one
    bool streamStart_ = true;
};

} // namespace sonabrix::msadpcm
