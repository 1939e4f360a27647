/*
 * Encodes PCM to Ogg Vorbis by moving data through libvorbis analysis, its bitrate manager and
 * libogg's paginator to the sink. Open prepares the encoder, but the headers wait for the first
 * Encode, or for Finish if no audio came, because the serial number depends on the samples. The
 * three Set_ flags record which library structures are initialised, so Close can free a partly
 * opened stream, and oggSet_ also tells whether the headers have been started.
 */
#include "encoders/vorbis/OggVorbisStream.h"

#include <algorithm>
#include <string>

#include "encoders/lossy/NumberText.h"
#include "encoders/lossy/StreamSerial.h"

namespace sonabrix {
namespace {

// Frames handed to libvorbis's analysis at a time.
constexpr std::size_t kAnalysisFrames = 4096;

} // namespace

OggVorbisStream::~OggVorbisStream() {
    Close();
}

// Frees in reverse order of set-up: the block refers to the dsp state, and the dsp state to info_.
// comment_ needs no flag, because Open initialises it straight after setting lib_.
void OggVorbisStream::Close() {
    if (lib_ == nullptr) {
        return;
    }
    if (oggSet_) {
        lib_->streamClear(&ogg_);
    }
    if (dspSet_) {
        lib_->blockClear(&block_);
        lib_->dspClear(&dsp_);
    }
    lib_->commentClear(&comment_);
    if (infoSet_) {
        lib_->infoClear(&info_);
    }
    oggSet_ = dspSet_ = infoSet_ = false;
    lib_ = nullptr;
}

std::string OggVorbisStream::Open(const VorbisEncLibrary& vorbis, uint32_t rate, int channels,
                                  const VorbisSetup& setup,
                                  const std::vector<VorbisComment>& comments, PageSink sink) {
    Close();
    lib_ = &vorbis;
    sink_ = std::move(sink);
    channels_ = channels;
    failed_ = false;
    lib_->infoInit(&info_);
    lib_->commentInit(&comment_);
    infoSet_ = true;
    const auto longRate = static_cast<long>(rate);
    int refused = 0;
    std::string asked;
    if (setup.bitrate) {
        const auto nominal = static_cast<long>(*setup.bitrate);
        // libvorbisenc takes maximum, nominal and minimum, with -1 for no limit. A hard 128000
        // passes 128000 three times; otherwise the call gets -1, 128000, -1.
        const long bound = setup.hardBitrate ? nominal : -1;
        refused = lib_->encodeInit(&info_, channels, longRate, bound, nominal, bound);
        asked = "a bitrate of " + std::to_string(*setup.bitrate) + " bit/s";
    } else {
        const double quality = setup.quality.value_or(VorbisSetup::kDefaultQuality);
        // libvorbisenc's scale runs from -0.1 to 1.0, so quality 3 is passed as 0.3.
        refused = lib_->encodeInitVbr(&info_, channels, longRate, static_cast<float>(quality / 10));
        asked = "quality " + NumberText(quality);
    }
    if (refused != 0) {
        Close();
        return "the Vorbis encoder has no setup for " + std::to_string(channels) +
               " channel(s) at " + std::to_string(rate) + " Hz with " + asked;
    }
    for (const VorbisComment& c : comments) {
        lib_->commentAddTag(&comment_, c.name.c_str(), c.value.c_str());
    }
    if (lib_->analysisInit(&dsp_, &info_) != 0 || lib_->blockInit(&dsp_, &block_) != 0) {
        Close();
        return "the Vorbis encoder could not be started";
    }
    dspSet_ = true;
    return {};
}

bool OggVorbisStream::Headers(uint32_t serial) {
    if (lib_->streamInit(&ogg_, static_cast<int>(serial)) != 0) {
        return false;
    }
    oggSet_ = true;
    ogg_packet id{};
    ogg_packet comments{};
    ogg_packet books{};
    if (lib_->analysisHeaderout(&dsp_, &comment_, &id, &comments, &books) != 0) {
        return false;
    }
    // Vorbis requires this order: identification, comments, then codebooks.
    lib_->streamPacketin(&ogg_, &id);
    lib_->streamPacketin(&ogg_, &comments);
    lib_->streamPacketin(&ogg_, &books);
    // The audio starts on a page of its own, as the Vorbis I mapping into Ogg asks.
    return Pages(true);
}

bool OggVorbisStream::Write(PcmFloats& floats) {
    while (floats.Frames() >= kAnalysisFrames) {
        if (!Encode(floats, kAnalysisFrames)) {
            return false;
        }
    }
    // False after any failure or without a successful Open, even when no full block was waiting.
    return dspSet_ && !failed_;
}

bool OggVorbisStream::Encode(PcmFloats& floats, std::size_t frames) {
    if (!dspSet_ || failed_) {
        return false;
    }
    // The planes belong to libvorbis and count as input only once analysisWrote is called, which
    // leaves room to read them for the serial number and send the headers first.
    float** planes = lib_->analysisBuffer(&dsp_, static_cast<int>(frames));
    const std::span<float* const> channels(planes, static_cast<std::size_t>(channels_));
    floats.Planar(frames, channels);
    if (!oggSet_) {
        uint32_t serial = kSerialSeed;
        for (float* plane : channels) {
            // Each channel's result seeds the next, so the serial number depends on all the
            // channels of the first block.
            serial = SerialOf(std::span<const float>(plane, frames), serial);
        }
        if (!Headers(serial)) {
            failed_ = true;
            return false;
        }
    }
    lib_->analysisWrote(&dsp_, static_cast<int>(frames));
    return Drain();
}

bool OggVorbisStream::Finish(PcmFloats& floats) {
    if (!Write(floats) || (floats.Frames() > 0 && !Encode(floats, floats.Frames()))) {
        return false;
    }
    // An input without audio still gets its three headers, under the fixed seed as serial number.
    if (!oggSet_ && !Headers(kSerialSeed)) {
        failed_ = true;
        return false;
    }
    // A count of zero tells libvorbis that the input has ended, so it can release its last blocks
    // and mark the final packet. It must follow all the audio.
    lib_->analysisWrote(&dsp_, 0);
    return Drain() && Pages(true);
}

// Takes out each block libvorbis has enough samples for; the rest stays inside until more input or
// the end arrives.
bool OggVorbisStream::Drain() {
    while (lib_->analysisBlockout(&dsp_, &block_) == 1) {
        // No packet is requested here, since packets come from the bitrate manager below, in VBR
        // as well as managed mode.
        lib_->analysis(&block_, nullptr);
        lib_->bitrateAddblock(&block_);
        ogg_packet packet{};
        while (lib_->bitrateFlushpacket(&dsp_, &packet) == 1) {
            lib_->streamPacketin(&ogg_, &packet);
            if (!Pages(false)) {
                return false;
            }
        }
    }
    return true;
}

bool OggVorbisStream::Pages(bool flush) {
    ogg_page page{};
    // Pageout yields a page only when libogg judges that enough data has gathered, while flush
    // forces out what remains. The page points into libogg's own buffers, so the sink gets the
    // bytes before the next call on the stream.
    while ((flush ? lib_->streamFlush(&ogg_, &page) : lib_->streamPageout(&ogg_, &page)) != 0) {
        const std::span<const uint8_t> header(page.header,
                                              static_cast<std::size_t>(page.header_len));
        const std::span<const uint8_t> body(page.body, static_cast<std::size_t>(page.body_len));
        if (!sink_(header) || !sink_(body)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

} // namespace sonabrix
