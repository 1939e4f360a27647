/*
 * Turns interleaved PCM bytes into floats in the codec's channel order. Add appends to pending_;
 * Planar and Interleaved read whole frames from start_ on, and Consume then moves start_ past
 * them. The bytes handed out stay in the buffer until the next Add. PcmShapeOf settles beforehand
 * which formats are taken, and Sample relies on that choice.
 */
#include "encoders/lossy/PcmFloats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Vorbis I's channel orders, each entry the WAVE channel (FL FR FC LFE BL BR ... by the speaker
// mask's bit order) that takes that place.
constexpr std::array<std::array<int, 8>, 9> kVorbisOrders{{
    {},
    {0},
    {0, 1},
    {0, 2, 1},                // L C R
    {0, 1, 2, 3},             // FL FR RL RR
    {0, 2, 1, 3, 4},          // FL C FR RL RR
    {0, 2, 1, 4, 5, 3},       // FL C FR RL RR LFE
    {0, 2, 1, 5, 6, 4, 3},    // FL C FR SL SR RC LFE
    {0, 2, 1, 6, 7, 4, 5, 3}, // FL C FR SL SR RL RR LFE
}};

// Goes from the last byte down, so the first ends in the low bits: bytes 34 12 give 0x1234. With
// fewer than four bytes the top bits stay zero, and the caller has to restore the sign.
uint32_t Le(std::span<const uint8_t> b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

} // namespace

std::optional<PcmShape> PcmShapeOf(std::span<const uint8_t> record) {
    const WAVEFORMATEX f = ReadWaveFormat(record);
    const uint16_t tag = EffectiveFormatTag(record);
    const bool isFloat = tag == WAVE_FORMAT_IEEE_FLOAT;
    // The depth is judged together with the tag: 64 bits pass only as float, 8, 16 and 24 only as
    // integers, 32 as either. Sample's default case reads a double on the strength of this.
    const bool depthTaken = isFloat ? f.wBitsPerSample == 32 || f.wBitsPerSample == 64
                                    : f.wBitsPerSample == 8 || f.wBitsPerSample == 16 ||
                                          f.wBitsPerSample == 24 || f.wBitsPerSample == 32;
    if ((tag != WAVE_FORMAT_PCM && !isFloat) || !depthTaken || f.nChannels == 0 ||
        f.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    return PcmShape{f.nSamplesPerSec, f.nChannels, f.wBitsPerSample, isFloat};
}

std::vector<int> WaveToVorbisOrder(int channels) {
    std::vector<int> order(static_cast<std::size_t>(std::max(channels, 0)));
    // A row holds as many real entries as its index and zeros after them, so only order.size() are
    // copied. For 6 channels the result is 0 2 1 4 5 3, which moves the LFE from place 3 to the
    // end.
    if (channels >= 3 && static_cast<std::size_t>(channels) < kVorbisOrders.size()) {
        std::copy_n(kVorbisOrders[static_cast<std::size_t>(channels)].begin(), order.size(),
                    order.begin());
    } else {
        std::iota(order.begin(), order.end(), 0);
    }
    return order;
}

PcmFloats::PcmFloats(PcmShape shape, std::vector<int> order)
    : shape_(shape), order_(std::move(order)) {}

void PcmFloats::Add(std::span<const uint8_t> pcm) {
    // Drops what was handed out and keeps a cut frame at the front. With 4-byte frames, 10 bytes
    // added and 2 frames taken, start_ is 8; the 2 bytes left are completed by the new ones.
    // Erasing here, not in Consume, moves the buffer once per Add, however many blocks were taken.
    if (start_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    pending_.insert(pending_.end(), pcm.begin(), pcm.end());
}

std::size_t PcmFloats::Frames() const {
    const uint32_t frame = shape_.FrameBytes();
    return frame == 0 ? 0 : (pending_.size() - start_) / frame;
}

std::size_t PcmFloats::CutBytes() const {
    const uint32_t frame = shape_.FrameBytes();
    return frame == 0 ? 0 : (pending_.size() - start_) % frame;
}

float PcmFloats::Sample(std::size_t at) const {
    const std::span<const uint8_t> b = pending_;
    switch (shape_.bits) {
    case 8:
        // Unsigned samples have their middle at 128: 0 gives -1, 128 gives 0 and 255 gives
        // 127/128.
        return static_cast<float>(int{b[at]} - 128) * (1.0f / 128);
    case 16:
        return static_cast<float>(static_cast<int16_t>(Le(b, at, 2))) * (1.0f / 32768);
    // Bytes FF FF FF read as 0x00FFFFFF; shifted up they are 0xFFFFFF00, which is -256, and
    // shifted back -1.
    case 24: {
        // The sign of the third byte spread over the top one.
        const auto v = static_cast<int32_t>(Le(b, at, 3) << 8) >> 8;
        return static_cast<float>(v) * (1.0f / 8388608);
    }
    case 32:
        if (shape_.isFloat) {
            return std::bit_cast<float>(Le(b, at, 4));
        }
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(Le(b, at, 4))) *
                                  (1.0 / 2147483648.0));
    default: {
        // Le gives at most four bytes, so the double is joined from two halves, the low one first
        // in memory.
        const uint64_t bits = uint64_t{Le(b, at + 4, 4)} << 32 | Le(b, at, 4);
        return static_cast<float>(std::bit_cast<double>(bits));
    }
    }
}

void PcmFloats::Planar(std::size_t frames, std::span<float* const> planes) {
    const std::size_t width = shape_.bits / 8u;
    const std::size_t frameBytes = shape_.FrameBytes();
    for (std::size_t c = 0; c < order_.size(); ++c) {
        // c is the output channel and order_[c] the input channel it takes: in 16-bit PCM of 3
        // channels, plane 1 takes channel 2, at byte 4 of each frame.
        const std::size_t from = static_cast<std::size_t>(order_[c]) * width;
        float* plane = planes[c];
        for (std::size_t i = 0; i < frames; ++i) {
            plane[i] = Sample(start_ + i * frameBytes + from);
        }
    }
    // Comes after the last channel, because each pass over the frames counts from the same start_.
    Consume(frames);
}

void PcmFloats::Interleaved(std::size_t frames, std::span<float> out) {
    const std::size_t width = shape_.bits / 8u;
    const std::size_t frameBytes = shape_.FrameBytes();
    const std::size_t channels = order_.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t frame = start_ + i * frameBytes;
        for (std::size_t c = 0; c < channels; ++c) {
            out[i * channels + c] = Sample(frame + static_cast<std::size_t>(order_[c]) * width);
        }
    }
    Consume(frames);
}

void PcmFloats::Consume(std::size_t frames) {
    start_ += frames * shape_.FrameBytes();
}

} // namespace sonabrix
