/*
 * Drives one libopusenc encoder from Open to Close. Write takes full blocks out of the waiting
 * floats, Finish takes the remainder and drains, and both go through Encode, which interleaves
 * into block_ and sets the serial number before the first samples. Finished pages come back
 * through WritePage to the sink while a library call is still running, so a sink failure is
 * recorded in failed_ and stops later encoding.
 */
#include "encoders/opus/OggOpusStream.h"

#include <algorithm>
#include <string>

#include "encoders/lossy/StreamSerial.h"

namespace sonabrix {
namespace {

// Frames handed to libopusenc at a time.
constexpr std::size_t kWriteFrames = 4096;

// The streams and coupled pairs of mapping families 0 and 1.
constexpr int kStreams[9] = {0, 1, 1, 2, 2, 3, 4, 5, 5};
// Indexed by channel count. A coupled pair carries two channels in one stream, so streams plus
// pairs gives the channels: for 6, 4 + 2.
constexpr int kCoupled[9] = {0, 0, 1, 1, 2, 2, 2, 2, 3};

int Application(OpusSetup::Use use) {
    switch (use) {
    case OpusSetup::Use::Voip:
        return OPUS_APPLICATION_VOIP;
    case OpusSetup::Use::LowDelay:
        return OPUS_APPLICATION_RESTRICTED_LOWDELAY;
    case OpusSetup::Use::Audio:
        break;
    }
    return OPUS_APPLICATION_AUDIO;
}

} // namespace

int64_t DefaultOpusBitrate(uint32_t rate, int channels) {
    const int n = std::clamp(channels, 1, 8);
    // The rate in kHz, with anything from 44100 up counted as 48. Stereo at 44100 gets 96000 * (48
    // + 16) / 64 = 96000 bit/s; at 22050 the 23 kHz gives 96000 * 39 / 64 = 58500.
    const int64_t khz =
        std::clamp<int64_t>((int64_t{rate < 44100 ? rate : 48000} + 1000) / 1000, 8, 48);
    const int64_t full = 64000 * kStreams[n] + 32000 * kCoupled[n];
    return (full * (khz + 16) + 32) >> 6;
}

OggOpusStream::~OggOpusStream() {
    Close();
}

// A null lib_ means nothing is open, so a second call does nothing. Everything is freed through
// lib_, which is therefore cleared last.
void OggOpusStream::Close() {
    if (lib_ == nullptr) {
        return;
    }
    if (encoder_ != nullptr) {
        lib_->destroy(encoder_);
        encoder_ = nullptr;
    }
    if (comments_ != nullptr) {
        lib_->commentsDestroy(comments_);
        comments_ = nullptr;
    }
    lib_ = nullptr;
}

std::string OggOpusStream::Open(const OpusEncLibrary& opus, uint32_t rate, int channels,
                                const OpusSetup& setup, const std::vector<VorbisComment>& comments,
                                PageSink sink) {
    // Frees whatever an earlier Open left. The refusals below return without cleaning up, so what
    // they created waits for the next Close or the destructor.
    Close();
    lib_ = &opus;
    sink_ = std::move(sink);
    channels_ = channels;
    started_ = failed_ = false;
    if (channels < 1 || channels > 8) {
        return "Opus files here hold 1 to 8 channels, not " + std::to_string(channels);
    }
    comments_ = lib_->commentsCreate();
    if (comments_ == nullptr) {
        return "the Opus encoder could not be started";
    }
    for (const VorbisComment& c : comments) {
        lib_->commentsAdd(comments_, c.name.c_str(), c.value.c_str());
    }
    const OpusEncCallbacks callbacks{&OggOpusStream::WritePage, &OggOpusStream::ClosePages};
    int error = OPE_OK;
    // `this` is the pointer libopusenc passes back to WritePage, so the stream must stay at the
    // same address while the encoder lives.
    encoder_ = lib_->createCallbacks(&callbacks, this, comments_, static_cast<opus_int32>(rate),
                                     channels, channels > 2 ? 1 : 0, &error);
    if (encoder_ == nullptr) {
        return "the Opus encoder takes no " + std::to_string(channels) + " channel(s) at " +
               std::to_string(rate) + " Hz: " + lib_->strerror(error);
    }
    const int64_t bitrate = setup.bitrate.value_or(DefaultOpusBitrate(rate, channels));
    // The ceiling grows with the layout, 1024000 for stereo and 4096000 for 8 channels, which also
    // keeps the cast to opus_int32 below from losing anything.
    if (bitrate < 500 || bitrate > int64_t{512000} * channels) {
        return "an Opus bitrate of " + std::to_string(bitrate) + " bit/s is outside 500 to " +
               std::to_string(int64_t{512000} * channels) + " for " + std::to_string(channels) +
               " channel(s)";
    }
    const bool set =
        lib_->ctl(encoder_, OPUS_SET_APPLICATION(Application(setup.use))) == OPE_OK &&
        lib_->ctl(encoder_, OPUS_SET_BITRATE(static_cast<opus_int32>(bitrate))) == OPE_OK &&
        lib_->ctl(encoder_, OPUS_SET_VBR(setup.rate == OpusSetup::Rate::Cbr ? 0 : 1)) == OPE_OK &&
        lib_->ctl(encoder_, OPUS_SET_VBR_CONSTRAINT(
                                setup.rate == OpusSetup::Rate::ConstrainedVbr ? 1 : 0)) == OPE_OK;
    if (!set) {
        return "the Opus encoder refused its settings";
    }
    // Sized once for the largest block; Encode uses just the front of it for the shorter last one.
    block_.resize(kWriteFrames * static_cast<std::size_t>(channels));
    return {};
}

// Must come before the first write, since libopusenc fixes the stream header once audio arrives.
// started_ is set even if the call is refused.
bool OggOpusStream::SetSerial(uint32_t serial) {
    started_ = true;
    return lib_->ctl(encoder_, OPE_SET_SERIALNO(static_cast<opus_int32>(serial))) == OPE_OK;
}

// Leaves fewer than kWriteFrames waiting: of 10000 frames, two blocks are encoded and 1808 stay
// for the next call. The final check reports an earlier failure even when there was no full block
// to encode.
bool OggOpusStream::Write(PcmFloats& floats) {
    while (floats.Frames() >= kWriteFrames) {
        if (!Encode(floats, kWriteFrames)) {
            return false;
        }
    }
    return encoder_ != nullptr && !failed_;
}

bool OggOpusStream::Encode(PcmFloats& floats, std::size_t frames) {
    if (encoder_ == nullptr || failed_) {
        return false;
    }
    const std::span<float> samples =
        std::span(block_).first(frames * static_cast<std::size_t>(channels_));
    floats.Interleaved(frames, samples);
    // Just the first block's samples decide the serial number, so the same opening audio in the
    // same layout gives the same one.
    if (!started_ && !SetSerial(SerialOf(samples))) {
        failed_ = true;
        return false;
    }
    if (lib_->writeFloat(encoder_, samples.data(), static_cast<int>(frames)) != OPE_OK) {
        failed_ = true;
    }
    return !failed_;
}

// Write runs first so that the remainder is shorter than one block and fits block_.
bool OggOpusStream::Finish(PcmFloats& floats) {
    if (!Write(floats) || (floats.Frames() > 0 && !Encode(floats, floats.Frames()))) {
        return false;
    }
    // libopusenc 0.2.1 drains a stream that was given no audio from fields only a write sets
    // (left as the heap had them, which can fail its own assertion): an empty write sets them.
    if (!started_ &&
        (!SetSerial(kSerialSeed) || lib_->writeFloat(encoder_, block_.data(), 0) != OPE_OK)) {
        return false;
    }
    // Draining sends the last pages through WritePage, so failed_ is read after the call to catch
    // a sink that fails on them.
    return lib_->drain(encoder_) == OPE_OK && !failed_;
}

// A nonzero return tells libopusenc that the page was not written.
int OggOpusStream::WritePage(void* self, const unsigned char* bytes, opus_int32 length) {
    auto& stream = *static_cast<OggOpusStream*>(self);
    if (length < 0 || !stream.sink_(std::span(bytes, static_cast<std::size_t>(length)))) {
        stream.failed_ = true;
        return 1;
    }
    return 0;
}

// The sink is not closed from here, so there is nothing to do and success is reported.
int OggOpusStream::ClosePages(void* /*self*/) {
    return 0;
}

} // namespace sonabrix
