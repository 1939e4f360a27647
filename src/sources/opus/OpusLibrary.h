// The functions of libopusfile that the Ogg Opus source calls, from the library loaded on first
// use.
#pragma once

#include <opusfile.h>
#include <string>

namespace sonabrix {

struct OpusLibrary {
    decltype(&op_open_callbacks) open = nullptr;
    decltype(&op_free) free = nullptr;
    decltype(&op_link_count) linkCount = nullptr;
    decltype(&op_head) head = nullptr;
    decltype(&op_tags) tags = nullptr;
    decltype(&op_pcm_total) pcmTotal = nullptr;
    decltype(&op_bitrate) bitrate = nullptr;
    decltype(&op_read_float) readFloat = nullptr;
    decltype(&op_pcm_seek) pcmSeek = nullptr;
};

// libopusfile's functions, or nullptr when it cannot be loaded.
const OpusLibrary* Opus();
// Why libopusfile cannot be used, naming it; empty while it can.
const std::string& OpusLibraryFailure();

} // namespace sonabrix
