// Encodes 16-bit PCM into IMA ADPCM blocks, many block channels side by side through the search
// kernels: Fast keeps two paths per block channel, Default a beam of four, Best a beam of eight
// (see ImaAdpcmSearch.h). A block starts with the step index that the search reaches over the
// frames just before it, as if the index had carried on from the last block, so that blocks need
// not wait for each other; the first block of a stream starts at index 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/EncoderQuality.h>

#include "codecs/ima/ImaAdpcmFormat.h"
#include "codecs/ima/ImaAdpcmSearch.h"

namespace sonabrix {

class ImaAdpcmBlockEncoder {
public:
    explicit ImaAdpcmBlockEncoder(
        const ImaAdpcmFormat& format, EncoderQuality quality = EncoderQuality::Default,
        const ima::SearchKernels& kernels = ima::SearchKernelsForThisProcessor());

    // Encodes whole blocks: samplesPerBlock interleaved frames of pcm for each blockAlign bytes
    // of blocks.
    void Encode(std::span<const uint8_t> pcm, std::span<uint8_t> blocks);
    // Forgets the frames before, as at the start of a stream.
    void Reset() { historyFrames_ = 0; }

    // The frames before a block over which its step index settles.
    static constexpr std::size_t kWarmup = 32;

private:
    // Lays out blocks [first, first + count) of pcm in the lanes, each after its warm-up.
    void Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count);
    // Runs the quality's search over the lanes and traces every lane's best path back.
    void Search();
    // The codes of every lane's best path, traced back through how_.
    void TraceBack();
    // The same through a beam search's rows, from place 0 at the end.
    template <std::size_t Width> void TraceBeam(std::span<const ima::BeamHowRow<Width>> how);
    // The header and the codes of the block whose channels are the lanes from lane0 on.
    void WriteBlock(std::size_t lane0, std::span<uint8_t> block) const;
    // Keeps the last kWarmup frames of what came before and pcm.
    void Remember(std::span<const uint8_t> pcm);

    ImaAdpcmFormat format_;
    const ima::SearchKernels& kernels_;
    EncoderQuality quality_;
    std::size_t blocksPerGroup_;
    std::vector<ima::SampleRow> samples_; // per step the lanes' samples, the warm-up first
    std::vector<ima::HowRow> how_;        // the search's working rows, of the quality's shape
    std::vector<ima::BeamHowRow<ima::kNarrowBeam>> narrowHow_;
    std::vector<ima::BeamHowRow<ima::kWideBeam>> wideHow_;
    std::array<int32_t, ima::kSearchLanes> startIndex_{};
    std::vector<std::array<uint8_t, ima::kSearchLanes>> codes_; // per sample the lanes' codes
    std::vector<int16_t> history_; // the frames before, interleaved, the latest last
    std::size_t historyFrames_ = 0;
};

} // namespace sonabrix
