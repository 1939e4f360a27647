/*
 * Binds the libopusfile functions into one table; both public functions query the same load
 * result, one for the table and one for the reason it is unusable.
 */
#include "sources/opus/OpusLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// The chain stops at the first name that fails, so true means every pointer was bound.
bool Bind(platform::SharedLibrary& so, OpusLibrary& f) {
    return so.Bind(f.open, "op_open_callbacks") && so.Bind(f.free, "op_free") &&
           so.Bind(f.linkCount, "op_link_count") && so.Bind(f.head, "op_head") &&
           so.Bind(f.tags, "op_tags") && so.Bind(f.pcmTotal, "op_pcm_total") &&
           so.Bind(f.bitrate, "op_bitrate") && so.Bind(f.readFloat, "op_read_float") &&
           so.Bind(f.pcmSeek, "op_pcm_seek");
}

const LoadedLibrary<OpusLibrary>& Loaded() {
    // The soname of the ABI opusfile.h describes.
    return LoadCodecLibrary<OpusLibrary>("libopusfile.so.0", Bind);
}

} // namespace

const OpusLibrary* Opus() {
    return Loaded().Usable();
}

const std::string& OpusLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix
