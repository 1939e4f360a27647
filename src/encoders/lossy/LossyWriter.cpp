/*
 * Carries one run from PCM bytes to a finished Ogg file, with the codec supplied by the derived
 * writer. Prepare stores what the next Init uses, and Init opens the codec first and the output
 * second. Encode puts PCM into floats_ and lets the coder draw from it, the pages coming back
 * through a sink into output_; DeInit drains the coder and commits. floats_ also marks a run in
 * progress: it is filled once Init has opened both ends, and emptied by DeInit and Discard.
 */
#include "encoders/lossy/LossyWriter.h"

#include <string>
#include <utility>

namespace sonabrix {
namespace {

// Frames of PCM the run hands over at a time: a progress step of under 0.1 s at 44.1 kHz.
constexpr uint32_t kChunkFrames = 4096;

} // namespace

void LossyWriter::Prepare(WriterRun run) {
    prepared_ = std::move(run.pcm);
    metadata_ = std::move(run.metadata.metadata);
    Configure(run.settings);
}

WriterStatus LossyWriter::Init(const std::string& dstFilename, int32_t srcSampleRate,
                               int16_t srcChannels, int16_t srcBitsPerSample, int32_t& cbPCMData) {
    if (srcSampleRate <= 0 || srcChannels <= 0 || srcBitsPerSample <= 0) {
        Discard();
        initFailure_ = "the PCM has no rate, channels or sample size";
        return WriterStatus::NoConversion;
    }
    AudioFormat pcm = AudioFormat::Samples(static_cast<uint32_t>(srcSampleRate),
                                           static_cast<uint16_t>(srcChannels),
                                           static_cast<uint16_t>(srcBitsPerSample));
    // Three integers cannot tell float samples from integer ones, so the prepared format is used
    // when all three agree. With 48000 Hz, 2 channels and 32-bit float prepared, a call with
    // 48000, 2 and 32 keeps the float; a call with 24 bits gets plain samples.
    if (prepared_ && int64_t{prepared_->rate} == srcSampleRate &&
        prepared_->channels == static_cast<uint16_t>(srcChannels) &&
        prepared_->bits == static_cast<uint16_t>(srcBitsPerSample)) {
        pcm = *prepared_;
    }
    return Init(dstFilename, pcm, cbPCMData);
}

WriterStatus LossyWriter::Init(const std::string& destination, const AudioFormat& pcm,
                               int32_t& cbPCMData) {
    Discard();
    initFailure_.clear();
    prepared_.reset();
    // Moved out of the member, so the metadata serves this Init alone, even if it is refused
    // below.
    const WavMetadata metadata = std::exchange(metadata_, {});
    const std::string missing = LibraryFailure();
    if (!missing.empty()) {
        initFailure_ = missing;
        return WriterStatus::NoConversion;
    }
    const std::optional<PcmShape> shape = PcmShapeOf(pcm.Record());
    if (!shape) {
        initFailure_ =
            pcm.rate == 0 || pcm.channels == 0
                ? "the PCM has no rate, channels or sample size"
                : std::to_string(pcm.bits) + "-bit samples of this kind cannot be encoded";
        return WriterStatus::NoConversion;
    }
    if (shape->channels > 8) {
        initFailure_ =
            std::to_string(shape->channels) + " channels are more than the 8 this file holds";
        return WriterStatus::NoConversion;
    }
    auto sink = [this](std::span<const uint8_t> bytes) { return output_.Write(bytes); };
    // Comes before the output is opened, so a refused format creates no file. Start must not hand
    // out pages yet: output_ is closed and the sink would return false.
    initFailure_ = Start(*shape, VorbisCommentsOf(metadata), sink);
    if (!initFailure_.empty()) {
        // Closed by hand here and below, since Discard skips the coder while floats_ is empty.
        Coder().Close();
        return WriterStatus::NoConversion;
    }
    if (output_.Open(destination) != OutputFault::None) {
        Coder().Close();
        return WriterStatus::NotCreated;
    }
    running_ = pcm;
    floats_.emplace(*shape, WaveToVorbisOrder(shape->channels));
    failed_ = false;
    // The chunk in bytes: 16-bit stereo has frames of 4 bytes, so 4096 x 4 = 16384.
    cbPCMData = static_cast<int32_t>(kChunkFrames * shape->FrameBytes());
    return WriterStatus::Ok;
}

std::vector<std::vector<uint8_t>> LossyWriter::StreamFormats() const {
    if (!floats_) {
        return {};
    }
    return {running_.Record()};
}

WriterStatus LossyWriter::Encode(std::span<const uint8_t> pcm) {
    if (!floats_) {
        return WriterStatus::Refused;
    }
    if (failed_) {
        return WriterStatus::WriteFailed;
    }
    floats_->Add(pcm);
    if (!Coder().Write(*floats_)) {
        failed_ = true;
        return WriterStatus::WriteFailed;
    }
    return WriterStatus::Ok;
}

WriterStatus LossyWriter::DeInit() {
    if (!floats_) {
        return WriterStatus::Ok;
    }
    // A frame cut short at the end has no whole sample to give: it is dropped.
    const bool ended = !failed_ && Coder().Finish(*floats_);
    floats_.reset();
    Coder().Close();
    if (!ended) {
        output_.Discard();
        // The exchange below is not reached on this path, so the flag is cleared here and does not
        // carry over to the next run.
        placeBeside_ = false;
        return WriterStatus::WriteFailed;
    }
    const OutputFault fault = output_.Finish(std::exchange(placeBeside_, false));
    return fault == OutputFault::None ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

void LossyWriter::Discard() {
    // The check keeps Coder() from being called before any Start, as Init discards first.
    if (floats_) {
        floats_.reset();
        Coder().Close();
    }
    output_.Discard();
}

} // namespace sonabrix
