// A conversion between two PCM layouts: bits and channels by our own arithmetic, the sample rate
// through libsoxr. Channels are mixed down before resampling and up after it, so the resampler
// always runs on the fewer channels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "codecs/pcm/ChannelMixer.h"
#include "codecs/pcm/PcmLayout.h"
#include "codecs/pcm/Resampler.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class PcmConversion final : public AcmConversion {
public:
    // Whether a conversion between the two layouts is offered.
    static bool Supports(const PcmLayout& source, const PcmLayout& destination);
    // nullptr when not supported or when the resampler cannot be made.
    static std::unique_ptr<PcmConversion> Open(const PcmLayout& source,
                                               const PcmLayout& destination);

    PcmConversion(const PcmLayout& source, const PcmLayout& destination);

    uint32_t SourceBlockBytes() const override { return source_.blockAlign; }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

private:
    enum class Path { Copy, StereoToMono16, Bits16To8, Samples, Resample };

    // Converts `frames` whole frames at equal rates.
    void ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t frames);
    Transfer ConvertResampled(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end);
    // Decodes frames of the source and mixes them to the resampler's channels.
    void Decode(std::span<const uint8_t> src, std::size_t frames, std::span<double> out);
    // Mixes frames of the resampler's channels to the destination's and writes them.
    void Encode(std::span<const double> in, std::size_t frames, std::span<uint8_t> dst);
    // The last, partial frame of src completed with silence.
    std::span<const uint8_t> PaddedFrame(std::span<const uint8_t> tail);

    PcmLayout source_;
    PcmLayout destination_;
    Path path_;
    ChannelMixer before_; // source channels to the resampler's (all of the mix at equal rates)
    ChannelMixer after_;  // resampler's channels to the destination's
    std::optional<Resampler> resampler_;
    bool flushing_ = false;
    std::size_t chunkFrames_ = 0; // frames per resampler call, bounded by the scratch buffers
    std::vector<double> frameIn_;
    std::vector<double> frameOut_;
    std::vector<double> resampleIn_;
    std::vector<double> resampleOut_;
    std::vector<uint8_t> padded_;
};

} // namespace sonabrix
