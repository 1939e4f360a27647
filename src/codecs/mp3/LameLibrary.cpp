/*
 * Binds the LAME entry points by name into one table of function pointers, which Lame hands out
 * and LameLibraryFailure explains the absence of. Both go through Loaded, so they report on the
 * same load. Two small helpers serve the callers of that table: a mute message handler and a
 * conversion of buffer sizes.
 */
#include "codecs/mp3/LameLibrary.h"

#include <algorithm>
#include <limits>

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// True only if every name resolves; the first missing one ends the chain and leaves the later
// pointers null. The names are plain strings that the compiler can't check against the members, so
// each must name the function its member's type is taken from.
bool Bind(platform::SharedLibrary& so, LameLibrary& f) {
    return so.Bind(f.init, "lame_init") && so.Bind(f.close, "lame_close") &&
           so.Bind(f.setErrorf, "lame_set_errorf") && so.Bind(f.setDebugf, "lame_set_debugf") &&
           so.Bind(f.setMsgf, "lame_set_msgf") &&
           so.Bind(f.setInSamplerate, "lame_set_in_samplerate") &&
           so.Bind(f.setOutSamplerate, "lame_set_out_samplerate") &&
           so.Bind(f.setNumChannels, "lame_set_num_channels") &&
           so.Bind(f.setMode, "lame_set_mode") && so.Bind(f.setVbr, "lame_set_VBR") &&
           so.Bind(f.setBrate, "lame_set_brate") &&
           so.Bind(f.setWriteVbrTag, "lame_set_bWriteVbrTag") &&
           so.Bind(f.setWriteId3tagAutomatic, "lame_set_write_id3tag_automatic") &&
           so.Bind(f.initParams, "lame_init_params") &&
           so.Bind(f.encodeBuffer, "lame_encode_buffer") &&
           so.Bind(f.encodeBufferInterleaved, "lame_encode_buffer_interleaved") &&
           so.Bind(f.encodeFlush, "lame_encode_flush") &&
           so.Bind(f.setVbrQuality, "lame_set_VBR_quality") &&
           so.Bind(f.setVbrMeanBitrate, "lame_set_VBR_mean_bitrate_kbps") &&
           so.Bind(f.encodeBufferInt, "lame_encode_buffer_int") &&
           so.Bind(f.getLametagFrame, "lame_get_lametag_frame") &&
           so.Bind(f.setFindReplayGain, "lame_set_findReplayGain") &&
           so.Bind(f.setVbrMaxBitrate, "lame_set_VBR_max_bitrate_kbps") &&
           so.Bind(f.getOutSamplerate, "lame_get_out_samplerate");
}

const LoadedLibrary<LameLibrary>& Loaded() {
    // The soname of the ABI lame.h describes.
    return LoadCodecLibrary<LameLibrary>("libmp3lame.so.0", Bind);
}

} // namespace

const LameLibrary* Lame() {
    return Loaded().Usable();
}

const std::string& LameLibraryFailure() {
    return Loaded().Failure();
}

void LameSilent(const char* /*format*/, va_list /*args*/) {}

// Caps rather than wraps: 3000000000 bytes become 2147483647. An empty span still gives 0, so
// callers must turn it away first.
int LameRoom(std::span<uint8_t> out) {
    return static_cast<int>(std::min<std::size_t>(out.size(), std::numeric_limits<int>::max()));
}

} // namespace sonabrix
