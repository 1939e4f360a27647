// The Ogg Vorbis file writer (".ogg", ".oga"): the run's PCM, of any rate, 1 to 8 channels,
// integer or float, encoded by libvorbisenc at a VBR quality (oggenc's 3 by default) or a
// managed nominal bitrate, its LIST INFO fields as Vorbis comments.
#pragma once

#include "encoders/lossy/LossyWriter.h"
#include "encoders/vorbis/OggVorbisStream.h"

namespace sonabrix {

class EncVorbis final : public LossyWriter {
public:
    ~EncVorbis() override { Discard(); }

    std::string Extension() const override { return "ogg"; }

private:
    // vbrQuality as oggenc -q; a bitrate, which holds over it, as a managed nominal bitrate,
    // every packet within it for CBR.
    void Configure(const ContainerSettings& settings) override;
    std::string LibraryFailure() const override;
    std::string Start(const PcmShape& shape, const std::vector<VorbisComment>& comments,
                      std::function<bool(std::span<const uint8_t>)> sink) override;
    OggCoder& Coder() override { return stream_; }

    VorbisSetup setup_;
    OggVorbisStream stream_;
};

} // namespace sonabrix
