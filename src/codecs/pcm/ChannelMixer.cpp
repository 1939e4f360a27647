#include "codecs/pcm/ChannelMixer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sonabrix {
namespace {

enum Speaker : uint32_t {
    kFrontLeft = 0x1,
    kFrontRight = 0x2,
    kFrontCenter = 0x4,
    kLowFrequency = 0x8,
    kBackLeft = 0x10,
    kBackRight = 0x20,
    kFrontLeftOfCenter = 0x40,
    kFrontRightOfCenter = 0x80,
    kBackCenter = 0x100,
    kSideLeft = 0x200,
    kSideRight = 0x400,
    kTopFrontLeft = 0x1000,
    kTopFrontRight = 0x4000,
    kTopBackLeft = 0x8000,
    kTopBackRight = 0x20000,
};

constexpr uint32_t kLeftSide =
    kFrontLeftOfCenter | kBackLeft | kSideLeft | kTopFrontLeft | kTopBackLeft;
constexpr uint32_t kRightSide =
    kFrontRightOfCenter | kBackRight | kSideRight | kTopFrontRight | kTopBackRight;

// The layout a file without a channel mask is taken to have.
uint32_t DefaultMask(uint16_t channels) {
    switch (channels) {
    case 3:
        return kFrontLeft | kFrontRight | kFrontCenter;
    case 4:
        return kFrontLeft | kFrontRight | kBackLeft | kBackRight;
    case 5:
        return kFrontLeft | kFrontRight | kFrontCenter | kBackLeft | kBackRight;
    case 6:
        return kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackLeft | kBackRight;
    case 7:
        return kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackCenter | kSideLeft |
               kSideRight;
    case 8:
        return kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackLeft | kBackRight |
               kSideLeft | kSideRight;
    default:
        return 0;
    }
}

} // namespace

ChannelMixer::ChannelMixer(uint16_t inChannels, uint32_t channelMask, uint16_t outChannels)
    : in_(inChannels), out_(outChannels) {
    if (inChannels == outChannels) {
        mode_ = Mode::Same;
    } else if (inChannels == 1) {
        mode_ = Mode::Duplicate;
    } else if (outChannels == 1) {
        mode_ = Mode::Mean;
    } else {
        mode_ = Mode::Downmix;
        // Stereo downmix, one weight per input channel and side:
        //   front left / front right                      1     to their own side
        //   centres (front, back, top) and speakers of
        //   no known position                             1/√2  to both sides
        //   other left-side speakers (side, back, ...)    1/√2  to the left
        //   other right-side speakers                     1/√2  to the right
        //   low-frequency effects                         0
        // Each side is then divided by the sum of its weights, so a full-scale input cannot clip:
        // 5.1 gives L = (FL + 0.7071 C + 0.7071 Ls) / 2.4142, the ITU-R BS.775 downmix
        // normalised. Channels past the mask's speakers have no position either.
        const double c = std::sqrt(0.5);
        uint32_t mask = channelMask != 0 ? channelMask : DefaultMask(inChannels);
        left_.assign(inChannels, c);
        right_.assign(inChannels, c);
        for (uint16_t ch = 0; ch < inChannels && mask != 0; ++ch) {
            const uint32_t speaker = mask & (~mask + 1);
            mask &= mask - 1;
            const bool left = speaker == kFrontLeft || (speaker & kLeftSide) != 0;
            const bool right = speaker == kFrontRight || (speaker & kRightSide) != 0;
            const bool front = speaker == kFrontLeft || speaker == kFrontRight;
            if (speaker == kLowFrequency) {
                left_[ch] = right_[ch] = 0.0;
            } else if (left || right) {
                left_[ch] = left ? (front ? 1.0 : c) : 0.0;
                right_[ch] = right ? (front ? 1.0 : c) : 0.0;
            }
        }
        for (auto* row : {&left_, &right_}) {
            const double sum = std::accumulate(row->begin(), row->end(), 0.0);
            for (double& w : *row) {
                w = sum > 0.0 ? w / sum : 0.0;
            }
        }
    }
}

void ChannelMixer::Mix(std::span<const double> in, std::span<double> out,
                       std::size_t frames) const {
    switch (mode_) {
    case Mode::Same:
        std::copy_n(in.begin(), frames * in_, out.begin());
        break;
    case Mode::Duplicate:
        for (std::size_t f = 0; f < frames; ++f) {
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(f * out_), out_, in[f]);
        }
        break;
    case Mode::Mean:
        for (std::size_t f = 0; f < frames; ++f) {
            const auto frame = in.subspan(f * in_, in_);
            out[f] = std::accumulate(frame.begin(), frame.end(), 0.0) / in_;
        }
        break;
    case Mode::Downmix:
        for (std::size_t f = 0; f < frames; ++f) {
            const auto frame = in.subspan(f * in_, in_);
            out[2 * f] = std::inner_product(left_.begin(), left_.end(), frame.begin(), 0.0);
            out[2 * f + 1] = std::inner_product(right_.begin(), right_.end(), frame.begin(), 0.0);
        }
        break;
    }
}

} // namespace sonabrix
