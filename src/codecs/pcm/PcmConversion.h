// A conversion between two PCM layouts: bits and channels by our own arithmetic, the sample rate
// through libsoxr. Channels are mixed down before resampling and up after it, so the resampler
// always runs on the fewer channels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "codecs/pcm/ChannelMixer.h"
#include "codecs/pcm/Dither.h"
#include "codecs/pcm/PcmLayout.h"
#include "codecs/pcm/Resampler.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class PcmConversion final : public AcmConversion {
public:
    // Whether a conversion between the two layouts is offered.
    static bool Supports(const PcmLayout& source, const PcmLayout& destination);
    // nullptr when not supported or when the resampler cannot be made. dither: TPDF dither where
    // the destination has fewer bits than the source.
    static std::unique_ptr<PcmConversion> Open(const PcmLayout& source,
                                               const PcmLayout& destination, bool dither = false);

    PcmConversion(const PcmLayout& source, const PcmLayout& destination, bool dither = false);

    uint32_t SourceBlockBytes() const override { return source_.blockAlign; }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

private:
    enum class Path { Copy, StereoToMono16, Bits16To8, Bits24To16, Bits64To32, Samples, Resample };

    // Converts `frames` whole frames at equal rates.
    void ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t frames);
    Transfer ConvertResampled(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end);
    // Decodes frames of the source and mixes them into the resampler's planes.
    void Decode(std::span<const uint8_t> src, std::size_t frames, std::span<float> planes);
    // Writes frames of the resampler's planes as the destination's.
    // Dithers them first when asked.
    void Encode(std::span<float> planes, std::size_t frames, std::span<uint8_t> dst);
    // The last, partial frame of src completed with silence.
    std::span<const uint8_t> PaddedFrame(std::span<const uint8_t> tail);

    PcmLayout source_;
    PcmLayout destination_;
    Path path_;
    // Source channels to the resampler's, or to the destination's at equal rates. The resampler
    // runs on the fewer channels: what follows it is at most mono copied to more.
    ChannelMixer mixer_;
    std::optional<Resampler> resampler_;
    std::optional<TpdfDither> dither_;
    bool flushing_ = false;
    std::size_t chunkFrames_ = 0; // frames per pass, bounded by the scratch buffers
    std::vector<double> decoded_; // source samples of a pass that are mixed or not resampled
    std::vector<double> mixed_;
    std::vector<float> resampleIn_;  // a plane of chunkFrames_ per channel of the resampler
    std::vector<float> resampleOut_; // likewise
    std::vector<float> interleaved_; // frames the planar 16-bit codec does not take, interleaved
    std::vector<uint8_t> padded_;
};

} // namespace sonabrix
