#include "codecs/pcm/ChannelMixer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>

#include "codecs/CodecRecords.h"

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

// The speaker of each channel: the mask's positions in bit order, 0 (no known position) for
// channels past them.
std::vector<uint32_t> Speakers(uint16_t channels, uint32_t mask) {
    if (mask == 0) {
        mask = StandardChannelMask(channels);
    }
    std::vector<uint32_t> out(channels, 0);
    for (uint16_t ch = 0; ch < channels && mask != 0; ++ch) {
        out[ch] = mask & (~mask + 1);
        mask &= mask - 1;
    }
    return out;
}

// The speakers a source speaker the destination lacks goes to, each at 1/√2 (-3 dB): a back
// speaker to the side one of its side, a side one to the back one, else (and any other speaker of
// a side) to the front of its side; a centre or an unknown position to the front centre, else to
// both fronts. Low frequency effects go nowhere.
std::vector<uint32_t> Nearest(uint32_t speaker, uint32_t outMask) {
    if (speaker == kLowFrequency) {
        return {};
    }
    const auto has = [outMask](uint32_t s) { return (outMask & s) != 0; };
    const auto first = [&](std::initializer_list<uint32_t> candidates) {
        for (const uint32_t s : candidates) {
            if (has(s)) {
                return std::vector<uint32_t>{s};
            }
        }
        return std::vector<uint32_t>{};
    };
    switch (speaker) {
    case kBackLeft:
        return first({kSideLeft, kFrontLeft});
    case kSideLeft:
        return first({kBackLeft, kFrontLeft});
    case kBackRight:
        return first({kSideRight, kFrontRight});
    case kSideRight:
        return first({kBackRight, kFrontRight});
    default:
        break;
    }
    if ((speaker & kLeftSide) != 0) {
        return first({kFrontLeft});
    }
    if ((speaker & kRightSide) != 0) {
        return first({kFrontRight});
    }
    if (has(kFrontCenter) && speaker != kFrontLeft && speaker != kFrontRight) {
        return {kFrontCenter};
    }
    std::vector<uint32_t> out;
    for (const uint32_t s : {kFrontLeft, kFrontRight}) {
        if (has(s) && speaker != (s == kFrontLeft ? kFrontRight : kFrontLeft)) {
            out.push_back(s);
        }
    }
    return out;
}

} // namespace

ChannelMixer::ChannelMixer(uint16_t inChannels, uint32_t inMask, uint16_t outChannels,
                           uint32_t outMask)
    : in_(inChannels), out_(outChannels) {
    if (inChannels == outChannels) {
        mode_ = Mode::Same;
        return;
    }
    if (outChannels == 1) {
        mode_ = Mode::Mean;
        return;
    }
    mode_ = Mode::Matrix;
    weights_.assign(std::size_t{out_} * in_, 0.0);
    const auto inSpeakers = Speakers(inChannels, inMask);
    const auto outSpeakers = Speakers(outChannels, outMask);
    uint32_t outAll = 0;
    for (const uint32_t s : outSpeakers) {
        outAll |= s;
    }
    const double c = std::sqrt(0.5);
    for (uint16_t i = 0; i < in_; ++i) {
        // Mono is the front centre: where the destination has no centre, it is both fronts at
        // full level, so that mono to stereo is a copy.
        const uint32_t speaker = in_ == 1 ? kFrontCenter : inSpeakers[i];
        const bool direct = speaker != 0 && (outAll & speaker) != 0;
        const auto targets = direct ? std::vector<uint32_t>{speaker} : Nearest(speaker, outAll);
        const double w = direct || in_ == 1 ? 1.0 : c;
        for (uint16_t o = 0; o < out_; ++o) {
            if (std::ranges::find(targets, outSpeakers[o]) != targets.end()) {
                weights_[std::size_t{o} * in_ + i] = w;
            }
        }
    }
    // Each output is divided by the sum of its weights, so a full-scale input cannot clip: 5.1
    // gives L = (FL + 0.7071 C + 0.7071 Ls) / 2.4142, the ITU-R BS.775 downmix normalised, as
    // ffmpeg's does by default.
    for (uint16_t o = 0; o < out_; ++o) {
        const auto row = std::span(weights_).subspan(std::size_t{o} * in_, in_);
        const double sum = std::accumulate(row.begin(), row.end(), 0.0);
        for (double& w : row) {
            w = sum > 0.0 ? w / sum : 0.0;
        }
    }
}

double ChannelMixer::Weight(uint16_t out, uint16_t in) const {
    switch (mode_) {
    case Mode::Same:
        return out == in ? 1.0 : 0.0;
    case Mode::Mean:
        return 1.0 / in_;
    case Mode::Matrix:
        break;
    }
    return weights_[std::size_t{out} * in_ + in];
}

void ChannelMixer::Mix(std::span<const double> in, std::span<double> out,
                       std::size_t frames) const {
    switch (mode_) {
    case Mode::Same:
        std::copy_n(in.begin(), frames * in_, out.begin());
        break;
    case Mode::Mean:
        for (std::size_t f = 0; f < frames; ++f) {
            const auto frame = in.subspan(f * in_, in_);
            out[f] = std::accumulate(frame.begin(), frame.end(), 0.0) / in_;
        }
        break;
    case Mode::Matrix:
        for (std::size_t f = 0; f < frames; ++f) {
            const auto frame = in.subspan(f * in_, in_);
            for (std::size_t o = 0; o < out_; ++o) {
                const auto row = std::span(weights_).subspan(o * in_, in_);
                out[f * out_ + o] = std::inner_product(row.begin(), row.end(), frame.begin(), 0.0);
            }
        }
        break;
    }
}

} // namespace sonabrix
