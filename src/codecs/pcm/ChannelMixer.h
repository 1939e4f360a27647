// Maps frames of one channel count to another: the same count unchanged, mono to stereo by
// copying, any count to mono by the mean, and more than two channels to stereo by a downmix that
// follows the speaker positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonabrix {

class ChannelMixer {
public:
    // channelMask: the source's speaker positions (0 for the usual layout of the count).
    // outChannels is inChannels, 1, or 2.
    ChannelMixer(uint16_t inChannels, uint32_t channelMask, uint16_t outChannels);

    uint16_t InChannels() const { return in_; }
    uint16_t OutChannels() const { return out_; }
    bool Unchanged() const { return mode_ == Mode::Same; }

    // `frames` frames: in holds frames x InChannels() samples, out receives frames x
    // OutChannels().
    void Mix(std::span<const double> in, std::span<double> out, std::size_t frames) const;

private:
    enum class Mode { Same, Duplicate, Mean, Downmix };

    uint16_t in_;
    uint16_t out_;
    Mode mode_;
    std::vector<double> left_;  // downmix weights of each input channel into the left output
    std::vector<double> right_; // and into the right
};

} // namespace sonabrix
