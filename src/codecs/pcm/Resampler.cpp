#include "codecs/pcm/Resampler.h"

#include <soxr.h>

namespace sonabrix {

void Resampler::Deleter::operator()(soxr* s) const {
    soxr_delete(s);
}

Resampler::Resampler(double inRate, double outRate, unsigned channels)
    : inPlanes_(channels), outPlanes_(channels) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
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

void Resampler::PointAtPlanes(std::span<float> out) {
    const std::size_t plane = out.size() / outPlanes_.size();
    for (std::size_t c = 0; c < outPlanes_.size(); ++c) {
        outPlanes_[c] = out.subspan(c * plane).data();
    }
}

Resampler::Step Resampler::Process(std::span<const float> in, std::size_t inFrames,
                                   std::span<float> out, std::size_t outFrames) {
    const std::size_t plane = in.size() / inPlanes_.size();
    for (std::size_t c = 0; c < inPlanes_.size(); ++c) {
        inPlanes_[c] = in.subspan(c * plane).data();
    }
    PointAtPlanes(out);
    Step step;
    if (soxr_process(handle_.get(), inPlanes_.data(), inFrames, &step.consumed, outPlanes_.data(),
                     outFrames, &step.produced) != nullptr) {
        return {};
    }
    return step;
}

std::size_t Resampler::Flush(std::span<float> out, std::size_t outFrames) {
    PointAtPlanes(out);
    std::size_t produced = 0;
    if (soxr_process(handle_.get(), nullptr, 0, nullptr, outPlanes_.data(), outFrames, &produced) !=
        nullptr) {
        return 0;
    }
    return produced;
}

void Resampler::Clear() {
    soxr_clear(handle_.get());
}

} // namespace sonabrix
