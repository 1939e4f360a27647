#include "codecs/pcm/Resampler.h"

#include <soxr.h>

namespace sonabrix {

void Resampler::Deleter::operator()(soxr* s) const {
    soxr_delete(s);
}

Resampler::Resampler(double inRate, double outRate, unsigned channels) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(inRate, outRate, channels, &error, &io, &quality, &runtime);
    if (error == nullptr) {
        handle_.reset(s);
    } else {
        soxr_delete(s);
    }
}

Resampler::Step Resampler::Process(std::span<const double> in, std::size_t inFrames,
                                   std::span<double> out, std::size_t outFrames) {
    Step step;
    if (soxr_process(handle_.get(), in.data(), inFrames, &step.consumed, out.data(), outFrames,
                     &step.produced) != nullptr) {
        return {};
    }
    return step;
}

std::size_t Resampler::Flush(std::span<double> out, std::size_t outFrames) {
    std::size_t produced = 0;
    if (soxr_process(handle_.get(), nullptr, 0, nullptr, out.data(), outFrames, &produced) !=
        nullptr) {
        return 0;
    }
    return produced;
}

void Resampler::Clear() {
    soxr_clear(handle_.get());
}

} // namespace sonabrix
