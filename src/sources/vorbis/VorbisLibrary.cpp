/*
 * Fills a VorbisLibrary with function pointers found by name in the shared library, and hands
 * callers that table or the reason there is none.
 */
#include "sources/vorbis/VorbisLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// The chain stops at the first name that fails to bind, so true means every pointer was bound.
bool Bind(platform::SharedLibrary& so, VorbisLibrary& f) {
    return so.Bind(f.open, "ov_open_callbacks") && so.Bind(f.clear, "ov_clear") &&
           so.Bind(f.streams, "ov_streams") && so.Bind(f.info, "ov_info") &&
           so.Bind(f.comment, "ov_comment") && so.Bind(f.pcmTotal, "ov_pcm_total") &&
           so.Bind(f.bitrate, "ov_bitrate") && so.Bind(f.readFloat, "ov_read_float") &&
           so.Bind(f.pcmSeek, "ov_pcm_seek");
}

const LoadedLibrary<VorbisLibrary>& Loaded() {
    // The soname of the ABI vorbis/vorbisfile.h describes.
    return LoadCodecLibrary<VorbisLibrary>("libvorbisfile.so.3", Bind);
}

} // namespace

const VorbisLibrary* Vorbis() {
    return Loaded().Usable();
}

const std::string& VorbisLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix
