// The Ogg Opus file writer (".opus"): the run's PCM, of any rate (libopusenc resamples it to
// 48 kHz and keeps the original rate in the header), 1 to 8 channels, integer or float, encoded
// at a bitrate (opusenc's default for the layout when not set) and application, its LIST INFO
// fields as comments.
#pragma once

#include "encoders/lossy/LossyWriter.h"
#include "encoders/opus/OggOpusStream.h"

namespace sonabrix {

class EncOpus final : public LossyWriter {
public:
    ~EncOpus() override { Discard(); }

    std::string Extension() const override { return "opus"; }

private:
    // The bitrate, kept as VBR (the default), constrained VBR for ABR or exactly for CBR; the
    // application. A VBR quality means nothing to Opus.
    void Configure(const ContainerSettings& settings) override;
    std::string LibraryFailure() const override;
    std::string Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                      std::function<bool(std::span<const uint8_t>)> sink) override;
    OggCoder& Coder() override { return stream_; }

    OpusSetup setup_;
    OggOpusStream stream_;
};

} // namespace sonabrix
