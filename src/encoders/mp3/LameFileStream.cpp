/*
 * Runs one LAME encoder through the function table of the loaded library. Open checks the
 * settings, creates the handle and configures it; Encode, Flush and LametagFrame then work on that
 * handle in this order. Without a handle they report failure, or 0 bytes, instead of calling LAME.
 * A failed Open leaves no handle behind, so IsOpen tells whether the stream can be used.
 */
#include "encoders/mp3/LameFileStream.h"

#include <limits>

#include "codecs/mp3/LameLibrary.h"

namespace sonabrix {

// Carries the library pointer because the handle must be closed by the library that made it;
// unique_ptr does not call this for a null handle.
void LameFileStream::Closer::operator()(lame_global_struct* handle) const {
    lame->close(handle);
}

std::string LameFileStream::Open(const Mp3Settings& settings, int32_t rate, int16_t channels) {
    // Ends the previous stream first, so that each early return below leaves IsOpen false.
    handle_.reset();
    if (std::string problem = Mp3SettingsProblem(settings); !problem.empty()) {
        return problem;
    }
    if (channels != 1 && channels != 2) {
        return "MP3 holds 1 or 2 channels, not " + std::to_string(channels);
    }
    lame_ = Lame();
    if (lame_ == nullptr) {
        return LameLibraryFailure();
    }
    const LameLibrary& l = *lame_;
    handle_ = std::unique_ptr<lame_global_struct, Closer>(l.init(), Closer{lame_});
    lame_t lame = handle_.get();
    if (lame == nullptr) {
        return "LAME could not start an encoder";
    }
    // The chain stops at the first setter LAME refuses, and ok carries that refusal past the
    // mode's own settings to the check before initParams.
    bool ok = l.setErrorf(lame, LameSilent) == 0 && l.setDebugf(lame, LameSilent) == 0 &&
              l.setMsgf(lame, LameSilent) == 0 && l.setInSamplerate(lame, rate) == 0 &&
              l.setNumChannels(lame, channels) == 0 && l.setWriteVbrTag(lame, 1) == 0 &&
              // The track's ReplayGain in the LAME header, as the lame program finds it.
              l.setFindReplayGain(lame, 1) == 0;
    l.setWriteId3tagAutomatic(lame, 0);
    // As the lame program sets each mode up, so that its output is ours.
    switch (settings.mode) {
    case Mp3Mode::Cbr:
        ok = ok && l.setVbr(lame, vbr_off) == 0 && l.setBrate(lame, settings.kbps) == 0;
        break;
    case Mp3Mode::Abr:
        ok = ok && l.setVbr(lame, vbr_abr) == 0 && l.setVbrMeanBitrate(lame, settings.kbps) == 0;
        break;
    case Mp3Mode::Vbr:
        ok = ok && l.setVbr(lame, vbr_default) == 0 &&
             l.setVbrQuality(lame, static_cast<float>(settings.quality)) == 0 &&
             (settings.maxKbps == 0 || l.setVbrMaxBitrate(lame, settings.maxKbps) == 0);
        break;
    }
    // initParams must come last, as it works out the encoder's parameters from everything set
    // above.
    if (!ok || l.initParams(lame) < 0) {
        handle_.reset();
        return "LAME refused " + std::to_string(rate) + " Hz with these settings";
    }
    return {};
}

std::size_t LameFileStream::OutputRoom(std::size_t frames) {
    // The 1 makes up for the division rounding down: 9217 frames need 18721.25 bytes and get 9217
    // + 2304 + 1 + 7200 = 18722.
    return frames + frames / 4 + 1 + kFlushRoom;
}

int LameFileStream::Encode(std::span<const int32_t> left, std::span<const int32_t> right,
                           std::span<uint8_t> out) {
    // LAME takes a room of 0 as no limit at all.
    if (!handle_ || out.empty() || left.size() > std::numeric_limits<int>::max()) {
        return -1;
    }
    // A right channel shorter than the left is replaced by the left, so LAME does not read past
    // its end; mono callers may pass an empty one.
    const int32_t* r = right.size() >= left.size() ? right.data() : left.data();
    return lame_->encodeBufferInt(handle_.get(), left.data(), r, static_cast<int>(left.size()),
                                  out.data(), LameRoom(out));
}

// Ends the stream's audio. As in Encode, an empty room is refused here, because LAME would take it
// as unlimited.
int LameFileStream::Flush(std::span<uint8_t> out) {
    if (!handle_ || out.empty()) {
        return -1;
    }
    return lame_->encodeFlush(handle_.get(), out.data(), LameRoom(out));
}

std::size_t LameFileStream::LametagFrame(std::span<uint8_t> out) const {
    if (!handle_) {
        return 0;
    }
    const std::size_t size = lame_->getLametagFrame(handle_.get(), out.data(), out.size());
    // LAME says how large the frame is, without writing it, when out is too small.
    return size <= out.size() ? size : 0;
}

int32_t LameFileStream::OutputRate() const {
    return handle_ ? lame_->getOutSamplerate(handle_.get()) : 0;
}

} // namespace sonabrix
