#include "codecs/pcm/PcmConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codecs/pcm/SampleCodec.h"

namespace sonabrix {
namespace {

constexpr uint32_t kMinResampleRate = 1000;
constexpr uint32_t kMaxResampleRate = 768000;
// Samples (frames x channels) handed to the resampler per call: the scratch buffers' size.
constexpr std::size_t kChunkSamples = 8192;
// Frames the resampler may give beyond the exact ratio at the end of a stream.
constexpr uint64_t kResampleMargin = 16;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
    return a != 0 && b > kMax64 / a ? kMax64 : a * b;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return b > kMax64 - a ? kMax64 : a + b;
}

// a x b / c without overflow, for b and c of at most 32 bits; rounded up or down.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c, bool up) {
    const uint64_t r = a % c;
    return SaturatingAdd(SaturatingMul(a / c, b), (r * b + (up ? c - 1 : 0)) / c);
}

int16_t ReadS16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

void WriteS16(std::span<uint8_t> b, std::size_t at, int v) {
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    b[at] = static_cast<uint8_t>(u);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
}

bool Resamples(const PcmLayout& source, const PcmLayout& destination) {
    return source.rate != destination.rate;
}

// The channels the resampler runs on: mix down before it, up after it.
uint16_t MiddleChannels(const PcmLayout& source, const PcmLayout& destination) {
    return Resamples(source, destination) ? std::min(source.channels, destination.channels)
                                          : destination.channels;
}

} // namespace

bool PcmConversion::Supports(const PcmLayout& source, const PcmLayout& destination) {
    const auto inRange = [](uint32_t rate) {
        return rate >= kMinResampleRate && rate <= kMaxResampleRate;
    };
    const bool channelsOk = destination.channels == source.channels || destination.channels == 1 ||
                            destination.channels == 2;
    const bool ratesOk =
        !Resamples(source, destination) || (inRange(source.rate) && inRange(destination.rate));
    return channelsOk && ratesOk;
}

std::unique_ptr<PcmConversion> PcmConversion::Open(const PcmLayout& source,
                                                   const PcmLayout& destination) {
    if (!Supports(source, destination)) {
        return nullptr;
    }
    auto conversion = std::make_unique<PcmConversion>(source, destination);
    if (conversion->resampler_ && !conversion->resampler_->Valid()) {
        return nullptr;
    }
    return conversion;
}

PcmConversion::PcmConversion(const PcmLayout& source, const PcmLayout& destination)
    : source_(source), destination_(destination), path_(Path::Samples),
      before_(source.channels, source.channelMask, MiddleChannels(source, destination)),
      after_(MiddleChannels(source, destination), 0, destination.channels),
      frameIn_(source.channels), frameOut_(destination.channels), padded_(source.blockAlign) {
    if (Resamples(source, destination)) {
        path_ = Path::Resample;
        const uint16_t middle = before_.OutChannels();
        resampler_.emplace(source.rate, destination.rate, middle);
        chunkFrames_ = std::max<std::size_t>(1, kChunkSamples / middle);
        resampleIn_.resize(chunkFrames_ * middle);
        resampleOut_.resize(chunkFrames_ * middle);
    } else if (source.SameSamples(destination)) {
        path_ = Path::Copy;
    } else if (source.bits == 16 && destination.bits == 16 && source.channels == 2 &&
               destination.channels == 1) {
        path_ = Path::StereoToMono16;
    } else if (source.bits == 16 && destination.bits == 8 &&
               source.channels == destination.channels) {
        path_ = Path::Bits16To8;
    }
}

uint64_t PcmConversion::DestinationBound(uint64_t srcBytes) const {
    // A trailing partial frame is padded and converted.
    const uint64_t frames = srcBytes / source_.blockAlign + (srcBytes % source_.blockAlign != 0);
    if (path_ != Path::Resample) {
        return SaturatingMul(frames, destination_.blockAlign);
    }
    const uint64_t out = MulDiv(frames, destination_.rate, source_.rate, true);
    return SaturatingMul(SaturatingAdd(out, kResampleMargin), destination_.blockAlign);
}

uint64_t PcmConversion::SourceFor(uint64_t dstBytes) const {
    uint64_t frames = dstBytes / destination_.blockAlign;
    if (path_ == Path::Resample) {
        frames = frames > kResampleMargin
                     ? MulDiv(frames - kResampleMargin, source_.rate, destination_.rate, false)
                     : 0;
    }
    return SaturatingMul(std::max<uint64_t>(frames, 1), source_.blockAlign);
}

void PcmConversion::Reset() {
    if (resampler_) {
        resampler_->Clear();
    }
    flushing_ = false;
}

Transfer PcmConversion::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    if (path_ == Path::Resample) {
        return ConvertResampled(src, dst, end);
    }
    const std::size_t inBlock = source_.blockAlign;
    const std::size_t outBlock = destination_.blockAlign;
    const std::size_t whole = src.size() / inBlock;
    const std::size_t room = dst.size() / outBlock;
    const std::size_t frames = std::min(whole, room);
    ConvertFrames(src, dst, frames);
    Transfer t{frames * inBlock, frames * outBlock};
    if (end && frames == whole && t.consumed < src.size() && room > frames) {
        ConvertFrames(PaddedFrame(src.subspan(t.consumed)), dst.subspan(t.produced), 1);
        t.consumed = src.size();
        t.produced += outBlock;
    }
    return t;
}

void PcmConversion::ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                  std::size_t frames) {
    const std::size_t samples = frames * source_.channels;
    switch (path_) {
    case Path::Copy:
        std::copy_n(src.begin(), frames * source_.blockAlign, dst.begin());
        break;
    case Path::StereoToMono16:
        // floor((a + b) / 2 + 1/2), the general rounding in integers.
        for (std::size_t f = 0; f < frames; ++f) {
            WriteS16(dst, f * 2, (ReadS16(src, f * 4) + ReadS16(src, f * 4 + 2) + 1) >> 1);
        }
        break;
    case Path::Bits16To8:
        // floor(s / 256 + 1/2) clipped at the top, where only 32640..32767 overflow.
        for (std::size_t i = 0; i < samples; ++i) {
            const int v = std::min((ReadS16(src, i * 2) + 128) >> 8, 127);
            dst[i] = static_cast<uint8_t>(v + 128);
        }
        break;
    default: {
        const std::size_t inBytes = source_.bits / 8u;
        const std::size_t outBytes = destination_.bits / 8u;
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t in = f * source_.blockAlign;
            const std::size_t out = f * destination_.blockAlign;
            for (std::size_t c = 0; c < source_.channels; ++c) {
                frameIn_[c] = DecodeSample(src, in + c * inBytes, source_.bits);
            }
            before_.Mix(frameIn_, frameOut_);
            for (std::size_t c = 0; c < destination_.channels; ++c) {
                EncodeSample(frameOut_[c], dst, out + c * outBytes, destination_.bits);
            }
        }
        break;
    }
    }
}

Transfer PcmConversion::ConvertResampled(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                         bool end) {
    // Source after the end of a stream starts the next one.
    if (flushing_ && !src.empty()) {
        Reset();
    }
    const std::size_t inBlock = source_.blockAlign;
    const std::size_t outBlock = destination_.blockAlign;
    const double inPerOut = static_cast<double>(source_.rate) / destination_.rate;
    Transfer t;
    while (true) {
        const std::size_t room = (dst.size() - t.produced) / outBlock;
        if (room == 0) {
            break;
        }
        const std::size_t outFrames = std::min(room, chunkFrames_);
        Resampler::Step step;
        if (t.consumed + inBlock <= src.size() || (end && t.consumed < src.size())) {
            std::span<const uint8_t> in;
            std::size_t frames = 1;
            if (t.consumed + inBlock <= src.size()) {
                // libsoxr takes at most ceil(outFrames x inPerOut) frames per call.
                const auto wanted =
                    static_cast<std::size_t>(std::ceil(static_cast<double>(outFrames) * inPerOut)) +
                    1;
                frames = std::min({(src.size() - t.consumed) / inBlock, chunkFrames_, wanted});
                in = src.subspan(t.consumed, frames * inBlock);
            } else {
                in = PaddedFrame(src.subspan(t.consumed));
            }
            Decode(in, frames, resampleIn_);
            step = resampler_->Process(resampleIn_, frames, resampleOut_, outFrames);
            // The padded frame counts its real bytes.
            t.consumed += std::min(step.consumed * inBlock, src.size() - t.consumed);
        } else if (end) {
            step.produced = resampler_->Flush(resampleOut_, outFrames);
            flushing_ = true;
        } else {
            break;
        }
        Encode(resampleOut_, step.produced, dst.subspan(t.produced));
        t.produced += step.produced * outBlock;
        if (step.consumed == 0 && step.produced == 0) {
            break;
        }
    }
    return t;
}

void PcmConversion::Decode(std::span<const uint8_t> src, std::size_t frames,
                           std::span<double> out) {
    const std::size_t bytes = source_.bits / 8u;
    const std::size_t middle = before_.OutChannels();
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t at = f * source_.blockAlign;
        // Unmixed frames go straight to the resampler's buffer.
        const auto frame =
            before_.Unchanged() ? out.subspan(f * middle, middle) : std::span<double>(frameIn_);
        for (std::size_t c = 0; c < source_.channels; ++c) {
            frame[c] = DecodeSample(src, at + c * bytes, source_.bits);
        }
        if (!before_.Unchanged()) {
            before_.Mix(frameIn_, out.subspan(f * middle, middle));
        }
    }
}

void PcmConversion::Encode(std::span<const double> in, std::size_t frames, std::span<uint8_t> dst) {
    const uint16_t bits = destination_.bits;
    const std::size_t bytes = bits / 8u;
    if (after_.Unchanged()) {
        // Frames of the destination's channels are one run of samples.
        const std::size_t samples = frames * destination_.channels;
        for (std::size_t i = 0; i < samples; ++i) {
            EncodeSample(in[i], dst, i * bytes, bits);
        }
        return;
    }
    const std::size_t middle = after_.InChannels();
    for (std::size_t f = 0; f < frames; ++f) {
        after_.Mix(in.subspan(f * middle, middle), frameOut_);
        const std::size_t at = f * destination_.blockAlign;
        for (std::size_t c = 0; c < destination_.channels; ++c) {
            EncodeSample(frameOut_[c], dst, at + c * bytes, bits);
        }
    }
}

std::span<const uint8_t> PcmConversion::PaddedFrame(std::span<const uint8_t> tail) {
    // Silence is 0x80 in unsigned 8-bit samples and 0 in the signed ones.
    std::fill(padded_.begin(), padded_.end(), source_.bits == 8 ? uint8_t{0x80} : uint8_t{0});
    std::copy(tail.begin(), tail.end(), padded_.begin());
    return padded_;
}

} // namespace sonabrix
