/*
 * Resolves the decoder's entry points by name into one FlacLibrary table, and answers both for the
 * table and for the reason it is unusable from the same load result.
 */
#include "sources/flac/FlacLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// The chain stops at the first name that does not resolve and leaves the later pointers null, so
// true means every one is bound. A function added to FlacLibrary needs its line here too.
bool Bind(platform::SharedLibrary& so, FlacLibrary& f) {
    return so.Bind(f.decoderNew, "FLAC__stream_decoder_new") &&
           so.Bind(f.decoderDelete, "FLAC__stream_decoder_delete") &&
           so.Bind(f.respond, "FLAC__stream_decoder_set_metadata_respond") &&
           so.Bind(f.initStream, "FLAC__stream_decoder_init_stream") &&
           so.Bind(f.readMetadata, "FLAC__stream_decoder_process_until_end_of_metadata") &&
           so.Bind(f.processSingle, "FLAC__stream_decoder_process_single") &&
           so.Bind(f.seekAbsolute, "FLAC__stream_decoder_seek_absolute") &&
           so.Bind(f.flush, "FLAC__stream_decoder_flush") &&
           so.Bind(f.state, "FLAC__stream_decoder_get_state");
}

const LoadedLibrary<FlacLibrary>& Loaded() {
    // The soname of the ABI that FLAC/stream_decoder.h of libFLAC 1.4 describes.
    return LoadCodecLibrary<FlacLibrary>("libFLAC.so.12", Bind);
}

} // namespace

const FlacLibrary* Flac() {
    return Loaded().Usable();
}

const std::string& FlacLibraryFailure() {
    return Loaded().Failure();
}

} // namespace sonabrix
