// What the Ogg Vorbis and Ogg Opus writers share as encoders of a run: the PCM record and the
// metadata handed over before Init, the PCM turned into floats in the codec's channel order, the
// file that takes the destination's place only when DeInit completes it, and the reason an Init
// was refused. A writer supplies its codec's library and stream (Start, Coder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/IEncoder.h"
#include "encoders/lossy/EncodedOutput.h"
#include "encoders/lossy/OggCoder.h"
#include "encoders/lossy/PcmFloats.h"
#include "encoders/lossy/VorbisCommentList.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

class LossyWriter : public IEncoder {
public:
    ~LossyWriter() override = default;

    // The record of the PCM the next Init's run hands over, where its rate, channels and bits
    // alone do not say it (IEEE float); used by an Init whose fields it has.
    void PcmRecord(std::span<const uint8_t> record) {
        record_.assign(record.begin(), record.end());
    }
    // The metadata whose LIST INFO fields become the next run's comments; taken by that Init.
    void Metadata(WavMetadata metadata) { metadata_ = std::move(metadata); }

    // 0 running; 4 the codec refuses the PCM or its settings, or its library cannot be loaded
    // (InitFailure says why); 1 the file cannot be created (Fault says why). A run still open is
    // dropped first.
    WriterStatus Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                      int16_t srcBitsPerSample, int32_t& cbPCMData) override;
    // 0, or 9 once a write failed (Fault says why) and from then on; 8 outside a run.
    WriterStatus Encode(std::span<const uint8_t> pcm) override;
    // Encodes what the codec holds back, writes the last pages and puts the file in the
    // destination's place; 9 when any of it failed, the destination then left as it was.
    WriterStatus DeInit() override;
    double BytesProcessed() const override { return static_cast<double>(output_.Bytes()); }

    // Ends a run without keeping its output: the destination stays as it was.
    void Discard();
    // true makes the next DeInit leave the destination as it is and put the file beside it.
    void PlaceBeside(bool value) { placeBeside_ = value; }
    bool ReplacesAFile() const { return output_.Replaces(); }
    const std::string& PlacedAt() const { return output_.Placed(); }
    OutputFault Fault() const { return output_.Fault(); }
    // After an Init that returned 4: why, in words ("libopusenc.so.0: cannot open ...").
    const std::string& InitFailure() const { return initFailure_; }

protected:
    // The codec's library failure, or empty while it loads.
    virtual std::string LibraryFailure() const = 0;
    // Opens the codec's stream for PCM of this shape, its pages to `sink`; empty, or why not.
    virtual std::string Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                              std::function<bool(std::span<const uint8_t>)> sink) = 0;
    // The stream Start opened.
    virtual OggCoder& Coder() = 0;

private:
    std::vector<uint8_t> record_;
    WavMetadata metadata_;
    std::optional<PcmFloats> floats_;
    EncodedOutput output_;
    std::string initFailure_;
    bool placeBeside_ = false;
    bool failed_ = false;
};

} // namespace sonabrix
