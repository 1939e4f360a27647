#include "codecs/mp3/LameEncoder.h"

#include <algorithm>
#include <cstdarg>
#include <lame.h>
#include <limits>

namespace sonabrix {
namespace {

void Silent(const char* /*format*/, va_list /*args*/) {}

int Room(std::span<uint8_t> out) {
    return static_cast<int>(std::min<std::size_t>(out.size(), std::numeric_limits<int>::max()));
}

} // namespace

void LameEncoder::Closer::operator()(lame_global_struct* handle) const {
    lame_close(handle);
}

LameEncoder::LameEncoder(const Mp3Format& format) : format_(format) {
    Restart();
}

bool LameEncoder::Restart() {
    handle_.reset(lame_init());
    lame_t lame = handle_.get();
    if (lame == nullptr) {
        return false;
    }
    const auto rate = static_cast<int>(format_.rate);
    const bool ok = lame_set_errorf(lame, Silent) == 0 && lame_set_debugf(lame, Silent) == 0 &&
                    lame_set_msgf(lame, Silent) == 0 && lame_set_in_samplerate(lame, rate) == 0 &&
                    lame_set_out_samplerate(lame, rate) == 0 &&
                    lame_set_num_channels(lame, format_.channels) == 0 &&
                    lame_set_mode(lame, format_.channels == 1 ? MONO : JOINT_STEREO) == 0 &&
                    lame_set_VBR(lame, vbr_off) == 0 &&
                    lame_set_brate(lame, static_cast<int>(format_.kbps)) == 0 &&
                    lame_set_bWriteVbrTag(lame, 0) == 0;
    lame_set_write_id3tag_automatic(lame, 0);
    if (!ok || lame_init_params(lame) < 0) {
        handle_.reset();
        return false;
    }
    return true;
}

std::size_t LameEncoder::OutputRoom(std::size_t frames) {
    return frames + frames / 4 + 1 + kFlushRoom;
}

int LameEncoder::Encode(std::span<int16_t> samples, std::span<uint8_t> out) {
    // LAME takes a room of 0 as no limit at all.
    if (!handle_ || out.empty()) {
        return -1;
    }
    const auto frames = static_cast<int>(samples.size() / format_.channels);
    if (format_.channels == 1) {
        return lame_encode_buffer(handle_.get(), samples.data(), nullptr, frames, out.data(),
                                  Room(out));
    }
    return lame_encode_buffer_interleaved(handle_.get(), samples.data(), frames, out.data(),
                                          Room(out));
}

int LameEncoder::Flush(std::span<uint8_t> out) {
    if (!handle_ || out.empty()) {
        return -1;
    }
    return lame_encode_flush(handle_.get(), out.data(), Room(out));
}

} // namespace sonabrix
