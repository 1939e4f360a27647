/*
 * Fills a table of function pointers for encoding Vorbis and writing Ogg pages, and offers it to
 * the Vorbis writer. Both accessors ask Loaded, one for the usable table and the other for the
 * reason there is none, so callers check VorbisEnc() for null before calling through it.
 */
#include "encoders/vorbis/VorbisEncLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// Every name is looked up through the one library handle, although the ogg_ functions live in
// libogg and most of the vorbis_ ones in libvorbis, so the lookup has to reach its dependencies
// too. The first name not found ends the chain with false.
bool Bind(platform::SharedLibrary& so, VorbisEncLibrary& f) {
    return so.Bind(f.infoInit, "vorbis_info_init") && so.Bind(f.infoClear, "vorbis_info_clear") &&
           so.Bind(f.encodeInitVbr, "vorbis_encode_init_vbr") &&
           so.Bind(f.encodeInit, "vorbis_encode_init") &&
           so.Bind(f.commentInit, "vorbis_comment_init") &&
           so.Bind(f.commentAddTag, "vorbis_comment_add_tag") &&
           so.Bind(f.commentClear, "vorbis_comment_clear") &&
           so.Bind(f.analysisInit, "vorbis_analysis_init") &&
           so.Bind(f.blockInit, "vorbis_block_init") &&
           so.Bind(f.analysisHeaderout, "vorbis_analysis_headerout") &&
           so.Bind(f.analysisBuffer, "vorbis_analysis_buffer") &&
           so.Bind(f.analysisWrote, "vorbis_analysis_wrote") &&
           so.Bind(f.analysisBlockout, "vorbis_analysis_blockout") &&
           so.Bind(f.analysis, "vorbis_analysis") &&
           so.Bind(f.bitrateAddblock, "vorbis_bitrate_addblock") &&
           so.Bind(f.bitrateFlushpacket, "vorbis_bitrate_flushpacket") &&
           so.Bind(f.blockClear, "vorbis_block_clear") && so.Bind(f.dspClear, "vorbis_dsp_clear") &&
           so.Bind(f.streamInit, "ogg_stream_init") &&
           so.Bind(f.streamPacketin, "ogg_stream_packetin") &&
           so.Bind(f.streamPageout, "ogg_stream_pageout") &&
           so.Bind(f.streamFlush, "ogg_stream_flush") && so.Bind(f.streamClear, "ogg_stream_clear");
}

const LoadedLibrary<VorbisEncLibrary>& Loaded() {
    // The soname of the ABI vorbisenc.h describes.
    return LoadCodecLibrary<VorbisEncLibrary>("libvorbisenc.so.2", Bind);
}

} // namespace

const VorbisEncLibrary* VorbisEnc() {
    return Loaded().Usable();
}

const std::string& VorbisEncLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix
