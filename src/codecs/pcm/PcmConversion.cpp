#include "codecs/pcm/PcmConversion.h"

#include <algorithm>
#include <cmath>

#include "codecs/pcm/SampleCodec.h"
#include "platform/Numeric.h"

namespace sonabrix {

namespace {

constexpr uint32_t kMinResampleRate = 1000;
constexpr uint32_t kMaxResampleRate = 768000;
// Samples (frames x channels) of a pass: per resampler call, and per decode, mix and encode of
// the general path. The scratch buffers' size.
constexpr std::size_t kChunkSamples = 8192;
// Frames the resampler may give beyond the exact ratio at the end of a stream.
constexpr uint64_t kResampleMargin = 16;
// The most channels a mix makes; any layout still converts to itself.
constexpr uint16_t kMaxMixedChannels = 8;

// a x b / c without overflow, for b and c of at most 32 bits; rounded up or down.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c, bool up) {
    const uint64_t r = a % c;
    return SaturatingAdd(SaturatingMul(a / c, b), (r * b + (up ? c - 1 : 0)) / c);
}

bool Resamples(const PcmLayout& source, const PcmLayout& destination) {
    return source.rate != destination.rate;
}

// Mono or stereo 16-bit frames, which go to and from the resampler's planes in one pass.
bool Planar16(const PcmLayout& layout) {
    return layout.bits == 16 && layout.channels <= 2;
}

// Stereo frames to the mean of each, which the planar 16-bit codec decodes in one pass.
bool StereoToMono(const PcmLayout& source, uint16_t channels) {
    return source.channels == 2 && channels == 1;
}

// The channels the resampler runs on: mixed down before it, mono copied to stereo after it, any
// other mix before it.
uint16_t MiddleChannels(const PcmLayout& source, const PcmLayout& destination) {
    const bool monoToStereo = source.channels == 1 && destination.channels == 2;
    return Resamples(source, destination) && monoToStereo ? uint16_t{1} : destination.channels;
}

// Interleaved frames of `channels` samples into as many planes, each a channels-th of planes.
template <typename T>
void ToPlanes(std::span<const T> samples, std::size_t channels, std::span<float> planes) {
    const std::size_t frames = samples.size() / channels;
    const std::size_t plane = planes.size() / channels;
    if (channels == 2) {
        for (std::size_t f = 0; f < frames; ++f) {
            planes[f] = static_cast<float>(samples[2 * f]);
            planes[plane + f] = static_cast<float>(samples[2 * f + 1]);
        }
        return;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f) {
            planes[c * plane + f] = static_cast<float>(samples[f * channels + c]);
        }
    }
}

// Planes, each a planeCount-th of planes, into interleaved frames of `channels` samples: as many
// channels as planes, or one plane copied to both channels of stereo.
void FromPlanes(std::span<const float> planes, std::size_t planeCount, std::span<float> samples,
                std::size_t channels) {
    const std::size_t frames = samples.size() / channels;
    const std::size_t plane = planes.size() / planeCount;
    if (channels == 2) {
        const auto left = planes.first(frames);
        const auto right = planes.subspan((planeCount - 1) * plane, frames);
        for (std::size_t f = 0; f < frames; ++f) {
            samples[2 * f] = left[f];
            samples[2 * f + 1] = right[f];
        }
        return;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f) {
            samples[f * channels + c] = planes[c * plane + f];
        }
    }
}

} // namespace

bool PcmConversion::Supports(const PcmLayout& source, const PcmLayout& destination) {
    const auto inRange = [](uint32_t rate) {
        return rate >= kMinResampleRate && rate <= kMaxResampleRate;
    };
    const bool channelsOk =
        destination.channels == source.channels || destination.channels <= kMaxMixedChannels;
    const bool ratesOk =
        !Resamples(source, destination) || (inRange(source.rate) && inRange(destination.rate));
    return channelsOk && ratesOk;
}

std::unique_ptr<PcmConversion> PcmConversion::Open(const PcmLayout& source,
                                                   const PcmLayout& destination, bool dither) {
    if (!Supports(source, destination)) {
        return nullptr;
    }
    auto conversion = std::make_unique<PcmConversion>(source, destination, dither);
    if (conversion->resampler_ && !conversion->resampler_->Valid()) {
        return nullptr;
    }
    return conversion;
}

PcmConversion::PcmConversion(const PcmLayout& source, const PcmLayout& destination, bool dither)
    : source_(source), destination_(destination), path_(Path::Samples),
      mixer_(source.channels, source.channelMask, MiddleChannels(source, destination),
             destination.channelMask),
      chunkFrames_(std::max<std::size_t>(1, kChunkSamples /
                                                std::max(source.channels, destination.channels))),
      padded_(source.blockAlign) {
    const uint16_t middle = mixer_.OutChannels();
    if (dither && destination.bits < source.bits) {
        dither_.emplace(destination.bits);
    }
    if (Resamples(source, destination)) {
        path_ = Path::Resample;
        resampler_.emplace(source.rate, destination.rate, middle);
        resampleIn_.resize(chunkFrames_ * middle);
        resampleOut_.resize(chunkFrames_ * middle);
        // Interleaved floats for the frames that the planar 16-bit codec does not take.
        const bool decodesInterleaved = !Planar16(source) && mixer_.Unchanged() && middle > 1;
        const bool encodesInterleaved = !Planar16(destination) && destination.channels > 1;
        if (decodesInterleaved || encodesInterleaved) {
            interleaved_.resize(chunkFrames_ * destination.channels);
        }
    } else if (source.SameSamples(destination)) {
        path_ = Path::Copy;
    } else if (dither_) {
        path_ = Path::Samples;
    } else if (source.bits == 16 && destination.bits == 16 && source.channels == 2 &&
               destination.channels == 1) {
        path_ = Path::StereoToMono16;
    } else if (source.bits == 16 && destination.bits == 8 &&
               source.channels == destination.channels) {
        path_ = Path::Bits16To8;
    } else if (source.bits == 24 && destination.bits == 16 &&
               source.channels == destination.channels) {
        path_ = Path::Bits24To16;
    } else if (source.bits == 64 && destination.bits == 32 &&
               source.channels == destination.channels) {
        path_ = Path::Bits64To32;
    }
    // Mixing is in double and so is the general path; unmixed samples, and the mean of 16-bit
    // stereo, go to the resampler as they are decoded.
    if (path_ == Path::Samples || (path_ == Path::Resample && !mixer_.Unchanged() &&
                                   !(Planar16(source) && StereoToMono(source, middle)))) {
        decoded_.resize(chunkFrames_ * source.channels);
        mixed_.resize(mixer_.Unchanged() ? 0 : chunkFrames_ * middle);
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
        // floor((a + b) / 2 + 1/2), the general rounding in integers. Offset by 2^15 the samples
        // are unsigned and their rounded mean is the offset one, a form that vectorises well.
        for (std::size_t f = 0; f < frames; ++f) {
            const unsigned a = static_cast<unsigned>(src[4 * f] | (src[4 * f + 1] << 8)) ^ 0x8000u;
            const unsigned b =
                static_cast<unsigned>(src[4 * f + 2] | (src[4 * f + 3] << 8)) ^ 0x8000u;
            const unsigned mean = ((a + b + 1) >> 1) ^ 0x8000u;
            dst[2 * f] = static_cast<uint8_t>(mean);
            dst[2 * f + 1] = static_cast<uint8_t>(mean >> 8);
        }
        break;
    case Path::Bits16To8:
        // floor(s / 256 + 1/2) clipped at the top, in bytes: the high byte offset to unsigned,
        // plus one where the low byte is half a step or more, except at 255 where only
        // 32640..32767 would overflow.
        for (std::size_t i = 0; i < samples; ++i) {
            const auto high = static_cast<uint8_t>(src[2 * i + 1] ^ 0x80u);
            const auto half = static_cast<uint8_t>(src[2 * i] >> 7);
            dst[i] = static_cast<uint8_t>(high + (high != 0xFF ? half : 0));
        }
        break;
    case Path::Bits24To16:
        Narrow24To16(src.first(3 * samples), dst.first(2 * samples));
        break;
    case Path::Bits64To32:
        Narrow64To32(src.first(8 * samples), dst.first(4 * samples));
        break;
    default:
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(chunkFrames_, frames - done);
            const auto decoded = std::span(decoded_).first(n * source_.channels);
            DecodeSamples<double>(src.subspan(done * source_.blockAlign), source_.bits, decoded);
            auto values = decoded;
            if (!mixer_.Unchanged()) {
                values = std::span(mixed_).first(n * destination_.channels);
                mixer_.Mix(decoded, values, n);
            }
            if (dither_) {
                dither_->Apply(values);
            }
            EncodeSamples<double>(values, destination_.bits,
                                  dst.subspan(done * destination_.blockAlign));
            done += n;
        }
        break;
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
                           std::span<float> planes) {
    const std::size_t middle = mixer_.OutChannels();
    if (Planar16(source_) && (mixer_.Unchanged() || StereoToMono(source_, mixer_.OutChannels()))) {
        const auto first = planes.first(frames);
        if (!mixer_.Unchanged()) {
            // Stereo to mono, the one mix decoded here.
            DecodeMeans16(src, first);
        } else {
            const std::size_t plane = planes.size() / middle;
            DecodeFrames16(src, first,
                           middle == 2 ? planes.subspan(plane, frames) : std::span<float>());
        }
        return;
    }
    if (mixer_.Unchanged()) {
        if (middle == 1) {
            DecodeSamples<float>(src, source_.bits, planes.first(frames));
            return;
        }
        const auto samples = std::span(interleaved_).first(frames * middle);
        DecodeSamples<float>(src, source_.bits, samples);
        ToPlanes<float>(samples, middle, planes);
        return;
    }
    const auto decoded = std::span(decoded_).first(frames * source_.channels);
    const auto mixed = std::span(mixed_).first(frames * middle);
    DecodeSamples<double>(src, source_.bits, decoded);
    mixer_.Mix(decoded, mixed, frames);
    ToPlanes<double>(mixed, middle, planes);
}

void PcmConversion::Encode(std::span<float> planes, std::size_t frames, std::span<uint8_t> dst) {
    const std::size_t channels = destination_.channels;
    if (dither_) {
        const std::size_t plane = planes.size() / mixer_.OutChannels();
        for (std::size_t c = 0; c < mixer_.OutChannels(); ++c) {
            dither_->Apply(planes.subspan(c * plane, frames));
        }
    }
    if (Planar16(destination_)) {
        // Stereo takes the last plane as its second channel: the second of two, or mono's own.
        const std::size_t planeCount = mixer_.OutChannels();
        const std::size_t plane = planes.size() / planeCount;
        const auto second = planes.subspan((planeCount - 1) * plane, frames);
        EncodeFrames16(planes.first(frames), channels == 2 ? second : std::span<const float>(),
                       dst);
        return;
    }
    if (channels == 1) {
        EncodeSamples<float>(planes.first(frames), destination_.bits, dst);
        return;
    }
    const auto samples = std::span(interleaved_).first(frames * channels);
    FromPlanes(planes, mixer_.OutChannels(), samples, channels);
    EncodeSamples<float>(samples, destination_.bits, dst);
}

std::span<const uint8_t> PcmConversion::PaddedFrame(std::span<const uint8_t> tail) {
    // Silence is 0x80 in unsigned 8-bit samples and 0 in the signed ones.
    std::fill(padded_.begin(), padded_.end(), source_.bits == 8 ? uint8_t{0x80} : uint8_t{0});
    std::copy(tail.begin(), tail.end(), padded_.begin());
    return padded_;
}

} // namespace sonabrix
