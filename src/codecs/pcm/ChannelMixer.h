// Maps frames of one channel count to another by the speaker positions of both: the same count
// unchanged, any count to mono by the mean, and otherwise a matrix from each source speaker to
// the same speaker of the destination or, where it has none, to its nearest ones (the matrices
// are in docs/channels.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

class ChannelMixer {
public:
    // inMask, outMask: the speaker positions of each side, 0 for the standard layout of the count.
    ChannelMixer(uint16_t inChannels, uint32_t inMask, uint16_t outChannels, uint32_t outMask = 0);

    uint16_t InChannels() const { return in_; }
    uint16_t OutChannels() const { return out_; }
    bool Unchanged() const { return mode_ == Mode::Same; }
    // The weight of input channel `in` in output channel `out`.
    double Weight(uint16_t out, uint16_t in) const;

    // `frames` frames: in holds frames x InChannels() samples, out receives frames x
    // OutChannels().
    void Mix(std::span<const double> in, std::span<double> out, std::size_t frames) const;

private:
    enum class Mode { Same, Mean, Matrix };

    uint16_t in_;
    uint16_t out_;
    Mode mode_;
    std::vector<double> weights_; // out_ rows of in_ weights
};

} // namespace sonabrix
