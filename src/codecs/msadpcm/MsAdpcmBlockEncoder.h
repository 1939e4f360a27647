// Encodes blocks of 16-bit PCM into Microsoft ADPCM. Per block and channel it tries every
// coefficient pair of the record with a greedy encoding of the block's first samples, from the
// step the previous block ended with, then codes the best pair (mono: the best two, keeping the
// better) with a trellis of two paths. The block starts with that carried step, so the decoder
// adapts from where it was.
#pragma once

#include <array>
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
    // pcm: samplesPerBlock interleaved frames; block: blockAlign bytes.
    void Encode(std::span<const uint8_t> pcm, std::span<uint8_t> block);
    // Forgets the steps carried from block to block.
    void Reset();

private:
    struct Choice {
        std::size_t pair = 0;
        uint64_t error = 0;
    };
    // The two lowest trial errors of a channel, the lower index first among equals.
    std::array<Choice, 2> BestPairs(std::size_t channel) const;
    void WriteBlock(std::span<uint8_t> block, std::span<const std::size_t> pairs,
                    std::span<const std::span<const uint8_t>> nibbles) const;

    MsAdpcmFormat format_;
    const SearchKernels& kernels_;
    std::vector<std::size_t> candidates_; // indices of the searchable pairs
    std::size_t groupsPerChannel_;
    std::array<std::vector<int32_t>, 2> samples_;
    std::vector<TrialGroup> groups_;
    std::vector<uint8_t> history_;
    std::array<std::vector<uint8_t>, 2> nibbles_;
    std::array<int32_t, 2> delta_{};
};

} // namespace sonabrix::msadpcm
