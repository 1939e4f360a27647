/*
 * Runs one libsoxr stream over planar floats: Process feeds it, Flush drains it at the end and
 * Clear readies it for another. The plane pointers are set again on each call, from equal slices
 * of the caller's buffer. Without the library or a stream handle_ stays empty, and the other
 * methods need it, so construction must have succeeded before they are called.
 */
#include "codecs/pcm/Resampler.h"

#include "codecs/pcm/SoxrLibrary.h"

namespace sonabrix {

void Resampler::Deleter::operator()(soxr* s) const {
    library->destroy(s);
}

Resampler::Resampler(double inRate, double outRate, unsigned channels)
    : library_(Soxr()), inPlanes_(channels), outPlanes_(channels) {
    if (library_ == nullptr) {
        return;
    }
    const SoxrLibrary& l = *library_;
    soxr_io_spec_t io = l.ioSpec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = l.qualitySpec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = l.runtimeSpec(1);
    soxr_error_t error = nullptr;
    soxr_t s = l.create(inRate, outRate, channels, &error, &io, &quality, &runtime);
    if (error == nullptr) {
        handle_ = std::unique_ptr<soxr, Deleter>(s, Deleter{library_});
    } else {
        l.destroy(s);
    }
}

void Resampler::PointAtPlanes(std::span<float> out) {
    // The spacing follows the buffer's size, not the frames asked for: 8192 floats for two
    // channels put the second plane at 4096 even in a shorter call.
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
    if (library_->process(handle_.get(), inPlanes_.data(), inFrames, &step.consumed,
                          outPlanes_.data(), outFrames, &step.produced) != nullptr) {
        // An error reads as no progress, which ends the loop in ConvertResampled.
        return {};
    }
    return step;
}

std::size_t Resampler::Flush(std::span<float> out, std::size_t outFrames) {
    PointAtPlanes(out);
    std::size_t produced = 0;
    // Null input tells libsoxr that the stream has ended, so it gives out what it still holds,
    // over several calls if outFrames is small.
    if (library_->process(handle_.get(), nullptr, 0, nullptr, outPlanes_.data(), outFrames,
                          &produced) != nullptr) {
        return 0;
    }
    return produced;
}

void Resampler::Clear() {
    library_->clear(handle_.get());
}

} // namespace sonabrix
