#include "encoders/lossy/LossyWriter.h"

#include <string>
#include <utility>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Frames of PCM the run hands over at a time: a progress step of under 0.1 s at 44.1 kHz.
constexpr uint32_t kChunkFrames = 4096;

} // namespace

WriterStatus LossyWriter::Init(const std::string& dstFilename, int32_t srcSampleRate,
                               int16_t srcChannels, int16_t srcBitsPerSample, int32_t& cbPCMData) {
    Discard();
    initFailure_.clear();
    const WavMetadata metadata = std::exchange(metadata_, {});
    const std::string missing = LibraryFailure();
    if (!missing.empty()) {
        initFailure_ = missing;
        return WriterStatus::NoConversion;
    }
    if (srcSampleRate <= 0 || srcChannels <= 0 || srcBitsPerSample <= 0) {
        initFailure_ = "the PCM has no rate, channels or sample size";
        return WriterStatus::NoConversion;
    }
    std::vector<uint8_t> record =
        MakeSampleRecord(static_cast<uint32_t>(srcSampleRate), static_cast<uint16_t>(srcChannels),
                         static_cast<uint16_t>(srcBitsPerSample));
    if (record_.size() >= kWaveFormatSize) {
        const WAVEFORMATEX given = ReadWaveFormat(record_);
        if (int64_t{given.nSamplesPerSec} == srcSampleRate &&
            given.nChannels == static_cast<uint16_t>(srcChannels) &&
            given.wBitsPerSample == static_cast<uint16_t>(srcBitsPerSample)) {
            record = record_;
        }
    }
    const std::optional<PcmShape> shape = PcmShapeOf(record);
    if (!shape) {
        initFailure_ =
            std::to_string(srcBitsPerSample) + "-bit samples of this kind cannot be encoded";
        return WriterStatus::NoConversion;
    }
    if (shape->channels > 8) {
        initFailure_ =
            std::to_string(shape->channels) + " channels are more than the 8 this file holds";
        return WriterStatus::NoConversion;
    }
    auto sink = [this](std::span<const uint8_t> bytes) { return output_.Write(bytes); };
    initFailure_ = Start(*shape, VorbisCommentsOf(metadata), sink);
    if (!initFailure_.empty()) {
        Coder().Close();
        return WriterStatus::NoConversion;
    }
    if (output_.Open(dstFilename) != OutputFault::None) {
        Coder().Close();
        return WriterStatus::NotCreated;
    }
    floats_.emplace(*shape, WaveToVorbisOrder(shape->channels));
    failed_ = false;
    cbPCMData = static_cast<int32_t>(kChunkFrames * shape->FrameBytes());
    return WriterStatus::Ok;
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
        placeBeside_ = false;
        return WriterStatus::WriteFailed;
    }
    const OutputFault fault = output_.Finish(std::exchange(placeBeside_, false));
    return fault == OutputFault::None ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

void LossyWriter::Discard() {
    if (floats_) {
        floats_.reset();
        Coder().Close();
    }
    output_.Discard();
}

} // namespace sonabrix
