// The functions of libvorbisenc, libvorbis and libogg that the Ogg Vorbis writer calls, taken
// from libvorbisenc loaded on first use (the other two come with it as its dependencies).
#pragma once

#include <ogg/ogg.h>
#include <string>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

namespace sonabrix {

struct VorbisEncLibrary {
    decltype(&vorbis_info_init) infoInit = nullptr;
    decltype(&vorbis_info_clear) infoClear = nullptr;
    decltype(&vorbis_encode_init_vbr) encodeInitVbr = nullptr;
    decltype(&vorbis_encode_init) encodeInit = nullptr;
    decltype(&vorbis_comment_init) commentInit = nullptr;
    decltype(&vorbis_comment_add_tag) commentAddTag = nullptr;
    decltype(&vorbis_comment_clear) commentClear = nullptr;
    decltype(&vorbis_analysis_init) analysisInit = nullptr;
    decltype(&vorbis_block_init) blockInit = nullptr;
    decltype(&vorbis_analysis_headerout) analysisHeaderout = nullptr;
    decltype(&vorbis_analysis_buffer) analysisBuffer = nullptr;
    decltype(&vorbis_analysis_wrote) analysisWrote = nullptr;
    decltype(&vorbis_analysis_blockout) analysisBlockout = nullptr;
    decltype(&vorbis_analysis) analysis = nullptr;
    decltype(&vorbis_bitrate_addblock) bitrateAddblock = nullptr;
    decltype(&vorbis_bitrate_flushpacket) bitrateFlushpacket = nullptr;
    decltype(&vorbis_block_clear) blockClear = nullptr;
    decltype(&vorbis_dsp_clear) dspClear = nullptr;
    decltype(&ogg_stream_init) streamInit = nullptr;
    decltype(&ogg_stream_packetin) streamPacketin = nullptr;
    decltype(&ogg_stream_pageout) streamPageout = nullptr;
    decltype(&ogg_stream_flush) streamFlush = nullptr;
    decltype(&ogg_stream_clear) streamClear = nullptr;
};

// The functions, or nullptr when libvorbisenc cannot be loaded.
const VorbisEncLibrary* VorbisEnc();
// Why libvorbisenc cannot be used, naming it; empty while it can.
const std::string& VorbisEncLibraryFailure();

} // namespace sonabrix
