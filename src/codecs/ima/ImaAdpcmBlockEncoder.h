// Encodes 16-bit PCM into IMA ADPCM blocks. Each sample's code is chosen by a two-path search:
// besides the best path so far, the runner-up stays alive, so that a code which looked best can
// still lose to one whose step size serves the following samples better. Both paths reconstruct
// exactly as the decoder does. The step index carries on from block to block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {

class ImaAdpcmBlockEncoder {
public:
    explicit ImaAdpcmBlockEncoder(const ImaAdpcmFormat& format);

    // Encodes samplesPerBlock interleaved frames of pcm into one block of blockAlign bytes.
    void Encode(std::span<const uint8_t> pcm, std::span<uint8_t> block);
    // Every channel back to step index 0, as at the start of a stream.
    void Reset() { stepIndex_.fill(0); }

private:
    // Runs the search over every channel of the block: how the paths went in choices_, the
    // step index they end with in stepIndex_.
    void Search();
    // The headers, then the codes of each channel's best path, traced back through choices_.
    void WriteBlock(const std::array<int, 2>& headerIndex, std::span<uint8_t> block) const;

    ImaAdpcmFormat format_;
    std::array<int, 2> stepIndex_{};
    std::vector<int16_t> samples_; // the block's samples, channel after channel
    std::vector<uint8_t> choices_; // per channel and sample: how each path got there
};

} // namespace sonabrix
