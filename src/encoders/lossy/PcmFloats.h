// The PCM a run hands a lossy writer (8-bit unsigned, 16/24/32-bit signed, 32/64-bit float,
// interleaved, little-endian), turned into the floats in [-1, 1) that libvorbis and libopusenc
// take, with the channels put in the order the codec stores them.
//
//     const PcmShape shape = PcmShapeOf(record);        // from the run's PCM record
//     PcmFloats floats(shape, WaveToVorbisOrder(shape.channels));
//     floats.Planar(frames, planes);                   // libvorbis's analysis buffer
//     floats.Interleaved(frames, samples);             // libopusenc's write
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

struct PcmShape {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    bool isFloat = false;

    uint32_t FrameBytes() const { return uint32_t{channels} * ((bits + 7u) / 8u); }
};

// The shape of a PCM or IEEE float record (plain or extensible); nullopt for any other, and for
// depths no writer takes (integers of 8, 16, 24 or 32 bits, floats of 32 or 64).
std::optional<PcmShape> PcmShapeOf(std::span<const uint8_t> record);

// For each channel of the codec's order, the channel of the WAVE order that goes there: Vorbis's
// order (shared by Opus's mapping family 1) for the standard layouts of 3 to 8 channels, the
// identity otherwise.
std::vector<int> WaveToVorbisOrder(int channels);

class PcmFloats {
public:
    // order: for each output channel, the input channel it takes; shape.channels entries.
    PcmFloats(PcmShape shape, std::vector<int> order);

    // Takes the next PCM bytes; a frame cut at the end waits for the rest.
    void Add(std::span<const uint8_t> pcm);
    // Whole frames waiting.
    std::size_t Frames() const;
    // Hands out `frames` of the waiting frames (at most Frames()), channel by channel into
    // planes[c][0 .. frames), or interleaved into out[0 .. frames x channels).
    void Planar(std::size_t frames, std::span<float* const> planes);
    void Interleaved(std::size_t frames, std::span<float> out);
    // Bytes of a cut frame left over, which the end of the stream drops.
    std::size_t CutBytes() const;

private:
    float Sample(std::size_t at) const;
    void Consume(std::size_t frames);

    PcmShape shape_;
    std::vector<int> order_;
    std::vector<uint8_t> pending_;
    std::size_t start_ = 0; // the first byte of pending_ not yet handed out
};

} // namespace sonabrix
