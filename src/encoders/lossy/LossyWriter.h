// What the Ogg Vorbis and Ogg Opus writers share as container writers of a run: the PCM and the
// metadata handed over by Prepare, the PCM turned into floats in the codec's channel order, the
// file that takes the destination's place only when DeInit completes it, and the reason an Init
// was refused. A writer supplies its codec's settings, library and stream (Configure, Start,
// Coder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/ContainerWriter.h"
#include "encoders/VorbisComments.h"
#include "encoders/lossy/EncodedOutput.h"
#include "encoders/lossy/OggCoder.h"
#include "encoders/lossy/PcmFloats.h"
#include "fileio/WavMetadata.h"
#include "sonabrix/AudioFormat.h"

namespace sonabrix {

class LossyWriter : public ContainerWriter {
public:
    ~LossyWriter() override = default;

    // The PCM, metadata and settings of the next Init. The metadata's LIST INFO fields become
    // the comments; the settings a codec does not use are left.
    void Prepare(WriterRun run) override;

    // 0 running; 4 the codec refuses the PCM or its settings, or its library cannot be loaded
    // (InitFailure says why); 1 the file cannot be created (Fault says why). A run still open is
    // dropped first. The IEncoder form takes the PCM Prepare gave where it has these fields.
    WriterStatus Init(const std::string& destination, const AudioFormat& pcm,
                      int32_t& cbPCMData) override;
    WriterStatus Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) override;
    // 0, or 9 once a write failed (Fault says why) and from then on; 8 outside a run.
    WriterStatus Encode(std::span<const uint8_t> pcm) override;
    // Encodes what the codec holds back, writes the last pages and puts the file in the
    // destination's place; 9 when any of it failed, the destination then left as it was.
    WriterStatus DeInit() override;
    double BytesProcessed() const override { return static_cast<double>(output_.Bytes()); }

    void Discard() override;
    void PlaceBeside(bool value) override { placeBeside_ = value; }
    bool ReplacesAFile() const override { return output_.Replaces(); }
    const std::string& PlacedAt() const override { return output_.Placed(); }
    OutputFault Fault() const override { return output_.Fault(); }
    // After an Init that returned 4: why, in words ("libopusenc.so.0: cannot open ...").
    std::string InitFailure() const override { return initFailure_; }
    // The PCM as the run gives it: the codec takes it as it is.
    std::vector<std::vector<uint8_t>> StreamFormats() const override;

protected:
    // Takes the settings of the next Init.
    virtual void Configure(const ContainerSettings& settings) = 0;
    // The codec's library failure, or empty while it loads.
    virtual std::string LibraryFailure() const = 0;
    // Opens the codec's stream for PCM of this shape, its pages to `sink`; empty, or why not.
    virtual std::string Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                              std::function<bool(std::span<const uint8_t>)> sink) = 0;
    // The stream Start opened.
    virtual OggCoder& Coder() = 0;

private:
    std::optional<AudioFormat> prepared_;
    WavMetadata metadata_;
    AudioFormat running_; // the PCM of the run in progress
    std::optional<PcmFloats> floats_;
    EncodedOutput output_;
    std::string initFailure_;
    bool placeBeside_ = false;
    bool failed_ = false;
};

} // namespace sonabrix
