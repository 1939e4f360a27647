// The functions of libvorbisfile that the Ogg Vorbis source calls, from the library loaded on
// first use.
#pragma once

// The header's static callback sets read through stdio, which this program never uses.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <string>
#include <vorbis/vorbisfile.h>

namespace sonabrix {

struct VorbisLibrary {
    decltype(&ov_open_callbacks) open = nullptr;
    decltype(&ov_clear) clear = nullptr;
    decltype(&ov_streams) streams = nullptr;
    decltype(&ov_info) info = nullptr;
    decltype(&ov_comment) comment = nullptr;
    decltype(&ov_pcm_total) pcmTotal = nullptr;
    decltype(&ov_bitrate) bitrate = nullptr;
    decltype(&ov_read_float) readFloat = nullptr;
    decltype(&ov_pcm_seek) pcmSeek = nullptr;
};

// libvorbisfile's functions, or nullptr when it cannot be loaded.
const VorbisLibrary* Vorbis();
// Why libvorbisfile cannot be used, naming it; empty while it can.
const std::string& VorbisLibraryFailure();

} // namespace sonabrix
