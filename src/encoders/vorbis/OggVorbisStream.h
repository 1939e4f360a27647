// One Ogg Vorbis stream being encoded (libvorbisenc): its three header packets, then the audio,
// paginated by libogg and handed to a sink page by page. libvorbis stamps each page with the
// frames decoded by its end, the last page with the stream's exact length, so a decode has as
// many frames as were given.
//
//     OggVorbisStream stream;
//     std::string refused = stream.Open(*VorbisEnc(), 44100, 2, {.quality = 5}, comments, sink);
//     stream.Write(floats);   // whole blocks of the frames waiting in floats
//     stream.Finish(floats);  // the rest, the last packets and the end-of-stream page
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "encoders/VorbisComments.h"
#include "encoders/lossy/OggCoder.h"
#include "encoders/lossy/PcmFloats.h"
#include "encoders/vorbis/VorbisEncLibrary.h"

namespace sonabrix {

struct VorbisSetup {
    // -1 (smallest) to 10 (best), as oggenc -q; kDefaultQuality, oggenc's, when neither is set.
    std::optional<double> quality;
    // A nominal bitrate in bit/s, kept by libvorbisenc's bitrate management; holds over quality.
    std::optional<int64_t> bitrate;
    // With a bitrate: every packet within it (oggenc --managed -m N -M N) rather than the
    // average.
    bool hardBitrate = false;

    static constexpr double kDefaultQuality = 3;
};

class OggVorbisStream final : public OggCoder {
public:
    // Takes one page's bytes (header then body); false when they could not be kept.
    using PageSink = std::function<bool(std::span<const uint8_t>)>;

    OggVorbisStream() = default;
    ~OggVorbisStream() override;
    OggVorbisStream(const OggVorbisStream&) = delete;
    OggVorbisStream& operator=(const OggVorbisStream&) = delete;

    // Sets the encoder up; empty, or why libvorbisenc refuses the setup. The headers wait for
    // the first Write or Finish: the stream's serial number is drawn from its first audio, so
    // that the same input makes the same bytes and different streams chain with their own.
    std::string Open(const VorbisEncLibrary& vorbis, uint32_t rate, int channels,
                     const VorbisSetup& setup, const std::vector<VorbisComment>& comments,
                     PageSink sink);
    bool Write(PcmFloats& floats) override;
    bool Finish(PcmFloats& floats) override;
    void Close() override;

private:
    // Encodes the next `frames` of `floats` (at most those waiting).
    bool Encode(PcmFloats& floats, std::size_t frames);
    bool Headers(uint32_t serial);
    bool Drain();
    bool Pages(bool flush);

    const VorbisEncLibrary* lib_ = nullptr;
    PageSink sink_;
    int channels_ = 0;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state ogg_{};
    bool infoSet_ = false;
    bool dspSet_ = false;
    bool oggSet_ = false;
    bool failed_ = false;
};

} // namespace sonabrix
