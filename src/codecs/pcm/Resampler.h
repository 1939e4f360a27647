// A libsoxr stream resampler over planar floats: high quality, no dither, one thread, so the same
// input always gives the same output. The high-quality recipe computes in float, so float input
// and output lose nothing against doubles, and planes spare libsoxr its own conversion and
// deinterleaving. libsoxr is loaded by the first resampler made; without it none is Valid.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace sonabrix {

struct SoxrLibrary;

class Resampler {
public:
    struct Step {
        std::size_t consumed = 0; // input frames taken
        std::size_t produced = 0; // output frames written
    };

    Resampler(double inRate, double outRate, unsigned channels);

    // False when libsoxr is missing or refused the rates or the channel count.
    bool Valid() const { return handle_ != nullptr; }

    // in and out hold one plane per channel, each a channels-th of their size. Takes up to
    // inFrames from the planes of in and writes up to outFrames into those of out.
    Step Process(std::span<const float> in, std::size_t inFrames, std::span<float> out,
                 std::size_t outFrames);
    // After the last input: writes up to outFrames of what the filter still holds; 0 once empty.
    std::size_t Flush(std::span<float> out, std::size_t outFrames);
    // Ready for a fresh signal.
    void Clear();

private:
    struct Deleter {
        const SoxrLibrary* library; // value-initialised to nullptr with an empty handle
        void operator()(soxr* s) const;
    };
    // Aims outPlanes_ at the planes of out.
    void PointAtPlanes(std::span<float> out);

    const SoxrLibrary* library_;
    std::unique_ptr<soxr, Deleter> handle_;
    std::vector<const float*> inPlanes_;
    std::vector<float*> outPlanes_;
};

} // namespace sonabrix
