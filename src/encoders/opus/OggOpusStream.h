// One Ogg Opus stream being encoded (libopusenc): any input rate, resampled to Opus's 48 kHz with
// the original rate kept in the OpusHead; 1 or 2 channels in mapping family 0, 3 to 8 in family
// 1 (Vorbis's order). libopusenc sets the pre-skip and the last page's granule position, so that
// a decode at 48 kHz has the input's length at that rate.
//
//     OggOpusStream stream;
//     std::string refused = stream.Open(*OpusEnc(), 44100, 2, {.bitrate = 96000}, comments, sink);
//     stream.Write(floats);   // whole blocks of the frames waiting in floats
//     stream.Finish(floats);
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
#include "encoders/opus/OpusEncLibrary.h"

namespace sonabrix {

struct OpusSetup {
    // What the encoder tunes for: general audio, speech (OPUS_APPLICATION_VOIP), or the lowest
    // delay (OPUS_APPLICATION_RESTRICTED_LOWDELAY).
    enum class Use : uint8_t { Audio, Voip, LowDelay };
    // How the bitrate is kept: on average (VBR), within each frame's share (constrained VBR,
    // opusenc --cvbr), or exactly (CBR, opusenc --hard-cbr).
    enum class Rate : uint8_t { Vbr, ConstrainedVbr, Cbr };

    // In bit/s, 500 to 512000 per channel; opusenc's default for the layout and rate when not
    // set (DefaultBitrate).
    std::optional<int64_t> bitrate;
    Use use = Use::Audio;
    Rate rate = Rate::Vbr;
};

// opusenc's default bitrate: 64 kbit/s for each stream and 32 more for each coupled pair, scaled
// down for input rates below 44.1 kHz.
int64_t DefaultOpusBitrate(uint32_t rate, int channels);

class OggOpusStream final : public OggCoder {
public:
    using PageSink = std::function<bool(std::span<const uint8_t>)>;

    OggOpusStream() = default;
    ~OggOpusStream() override;
    OggOpusStream(const OggOpusStream&) = delete;
    OggOpusStream& operator=(const OggOpusStream&) = delete;

    // Sets the encoder up; empty, or why libopusenc refuses it. As for Vorbis, the serial number
    // is drawn from the first audio.
    std::string Open(const OpusEncLibrary& opus, uint32_t rate, int channels,
                     const OpusSetup& setup, const std::vector<VorbisComment>& comments,
                     PageSink sink);
    bool Write(PcmFloats& floats) override;
    bool Finish(PcmFloats& floats) override;
    void Close() override;

private:
    // Encodes the next `frames` of `floats` (at most those waiting).
    bool Encode(PcmFloats& floats, std::size_t frames);
    static int WritePage(void* self, const unsigned char* bytes, opus_int32 length);
    static int ClosePages(void* self);
    bool SetSerial(uint32_t serial);

    const OpusEncLibrary* lib_ = nullptr;
    PageSink sink_;
    int channels_ = 0;
    OggOpusComments* comments_ = nullptr;
    OggOpusEnc* encoder_ = nullptr;
    std::vector<float> block_;
    bool started_ = false; // audio given: the serial number is set
    bool failed_ = false;
};

} // namespace sonabrix
