// A libsoxr stream resampler over interleaved doubles: high quality, no dither, one thread, so
// the same input always gives the same output.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

struct soxr;

namespace sonabrix {

class Resampler {
public:
    struct Step {
        std::size_t consumed = 0; // input frames taken
        std::size_t produced = 0; // output frames written
    };

    Resampler(double inRate, double outRate, unsigned channels);

    // False when libsoxr refused the rates or the channel count.
    bool Valid() const { return handle_ != nullptr; }

    // Takes up to inFrames from in and writes up to outFrames into out.
    Step Process(std::span<const double> in, std::size_t inFrames, std::span<double> out,
                 std::size_t outFrames);
    // After the last input: writes up to outFrames of what the filter still holds; 0 once empty.
    std::size_t Flush(std::span<double> out, std::size_t outFrames);
    // Ready for a fresh signal.
    void Clear();

private:
    struct Deleter {
        void operator()(soxr* s) const;
    };
    std::unique_ptr<soxr, Deleter> handle_;
};

} // namespace sonabrix
