// The functions of LAME that the MP3 encoder calls, from libmp3lame loaded on first use.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <lame.h>
#include <span>
#include <string>

namespace sonabrix {

struct LameLibrary {
    decltype(&lame_init) init = nullptr;
    decltype(&lame_close) close = nullptr;
    decltype(&lame_set_errorf) setErrorf = nullptr;
    decltype(&lame_set_debugf) setDebugf = nullptr;
    decltype(&lame_set_msgf) setMsgf = nullptr;
    decltype(&lame_set_in_samplerate) setInSamplerate = nullptr;
    decltype(&lame_set_out_samplerate) setOutSamplerate = nullptr;
    decltype(&lame_set_num_channels) setNumChannels = nullptr;
    decltype(&lame_set_mode) setMode = nullptr;
    decltype(&lame_set_VBR) setVbr = nullptr;
    decltype(&lame_set_brate) setBrate = nullptr;
    decltype(&lame_set_bWriteVbrTag) setWriteVbrTag = nullptr;
    decltype(&lame_set_write_id3tag_automatic) setWriteId3tagAutomatic = nullptr;
    decltype(&lame_init_params) initParams = nullptr;
    decltype(&lame_encode_buffer) encodeBuffer = nullptr;
    decltype(&lame_encode_buffer_interleaved) encodeBufferInterleaved = nullptr;
    decltype(&lame_encode_flush) encodeFlush = nullptr;
    // Beside the WAV codec's, what the MP3 file writer uses: VBR and ABR, 32-bit input, and the
    // LAME tag frame written back over the placeholder at the file's start.
    decltype(&lame_set_VBR_quality) setVbrQuality = nullptr;
    decltype(&lame_set_VBR_mean_bitrate_kbps) setVbrMeanBitrate = nullptr;
    decltype(&lame_encode_buffer_int) encodeBufferInt = nullptr;
    decltype(&lame_get_lametag_frame) getLametagFrame = nullptr;
    decltype(&lame_set_findReplayGain) setFindReplayGain = nullptr;
    decltype(&lame_set_VBR_max_bitrate_kbps) setVbrMaxBitrate = nullptr;
    decltype(&lame_get_out_samplerate) getOutSamplerate = nullptr;
};

// LAME's functions, or nullptr when libmp3lame cannot be loaded.
const LameLibrary* Lame();
// Why libmp3lame cannot be used, naming it; empty while it can.
const std::string& LameLibraryFailure();

// A message handler for LAME that drops the text: its callers report failures by results.
void LameSilent(const char* format, va_list args);
// The room of `out` as LAME's int count of bytes.
int LameRoom(std::span<uint8_t> out);

} // namespace sonabrix
