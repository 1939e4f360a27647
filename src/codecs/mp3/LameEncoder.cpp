/*
 * Wraps one LAME handle and feeds it 16-bit PCM. The constructor fetches the function table once
 * and calls Restart, which makes and configures the handle; Encode then runs any number of times,
 * and Flush ends the stream. With no library or no handle, both return -1.
 */
#include "codecs/mp3/LameEncoder.h"

#include "codecs/mp3/LameLibrary.h"

namespace sonabrix {

void LameEncoder::Closer::operator()(lame_global_struct* handle) const {
    lame->close(handle);
}

LameEncoder::LameEncoder(const Mp3Format& format) : format_(format), lame_(Lame()) {
    Restart();
}

bool LameEncoder::Restart() {
    if (lame_ == nullptr) {
        return false;
    }
    const LameLibrary& l = *lame_;
    // init runs before the assignment closes the previous handle. The deleter carries the function
    // table, as close is reached only through it.
    handle_ = std::unique_ptr<lame_global_struct, Closer>(l.init(), Closer{lame_});
    lame_t lame = handle_.get();
    if (lame == nullptr) {
        return false;
    }
    const auto rate = static_cast<int>(format_.rate);
    // The chain stops at the first refusal. The silent handlers go in first, and initParams must
    // follow every setter because it fixes the settings.
    const bool ok =
        l.setErrorf(lame, LameSilent) == 0 && l.setDebugf(lame, LameSilent) == 0 &&
        l.setMsgf(lame, LameSilent) == 0 && l.setInSamplerate(lame, rate) == 0 &&
        l.setOutSamplerate(lame, rate) == 0 && l.setNumChannels(lame, format_.channels) == 0 &&
        l.setMode(lame, format_.channels == 1 ? MONO : JOINT_STEREO) == 0 &&
        l.setVbr(lame, vbr_off) == 0 && l.setBrate(lame, static_cast<int>(format_.kbps)) == 0 &&
        l.setWriteVbrTag(lame, 0) == 0;
    l.setWriteId3tagAutomatic(lame, 0);
    if (!ok || l.initParams(lame) < 0) {
        handle_.reset();
        return false;
    }
    return true;
}

// The 1 covers the fraction that frames / 4 drops: 1152 frames give 1152 + 288 + 1 + 7200 = 8641.
std::size_t LameEncoder::OutputRoom(std::size_t frames) {
    return frames + frames / 4 + 1 + kFlushRoom;
}

int LameEncoder::Encode(std::span<int16_t> samples, std::span<uint8_t> out) {
    // LAME takes a room of 0 as no limit at all.
    if (!handle_ || out.empty()) {
        return -1;
    }
    const auto frames = static_cast<int>(samples.size() / format_.channels);
    // The interleaved call reads two samples per frame, so mono takes the other one, with no right
    // channel.
    if (format_.channels == 1) {
        return lame_->encodeBuffer(handle_.get(), samples.data(), nullptr, frames, out.data(),
                                   LameRoom(out));
    }
    return lame_->encodeBufferInterleaved(handle_.get(), samples.data(), frames, out.data(),
                                          LameRoom(out));
}

int LameEncoder::Flush(std::span<uint8_t> out) {
    if (!handle_ || out.empty()) {
        return -1;
    }
    return lame_->encodeFlush(handle_.get(), out.data(), LameRoom(out));
}

} // namespace sonabrix
