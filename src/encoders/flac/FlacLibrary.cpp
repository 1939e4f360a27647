/*
 * Looks up libFLAC's functions by name when the library is loaded, so that the writer calls them
 * through a table of pointers. The loader is given the library's name and Bind, and its answer
 * leaves as one FlacLibraryRef holding the table and the failure text.
 */
#include "encoders/flac/FlacLibrary.h"

#include "codecs/CodecLibrary.h"

namespace sonabrix {
namespace {

// Stops at the first name that does not bind, and the members after it keep their nullptr. A
// member added to FlacLibrary needs its own line here: without one it stays null while the binding
// still succeeds. The compiler does not compare the string with the function the member's type was
// taken from, so the two must be kept in step by hand.
bool Bind(platform::SharedLibrary& so, FlacLibrary& f) {
    return so.Bind(f.create, "FLAC__stream_encoder_new") &&
           so.Bind(f.destroy, "FLAC__stream_encoder_delete") &&
           so.Bind(f.setChannels, "FLAC__stream_encoder_set_channels") &&
           so.Bind(f.setBits, "FLAC__stream_encoder_set_bits_per_sample") &&
           so.Bind(f.setRate, "FLAC__stream_encoder_set_sample_rate") &&
           so.Bind(f.setLevel, "FLAC__stream_encoder_set_compression_level") &&
           so.Bind(f.setTotalSamples, "FLAC__stream_encoder_set_total_samples_estimate") &&
           so.Bind(f.setSubset, "FLAC__stream_encoder_set_streamable_subset") &&
           so.Bind(f.setMetadata, "FLAC__stream_encoder_set_metadata") &&
           so.Bind(f.initStream, "FLAC__stream_encoder_init_stream") &&
           so.Bind(f.process, "FLAC__stream_encoder_process_interleaved") &&
           so.Bind(f.finish, "FLAC__stream_encoder_finish") &&
           so.Bind(f.state, "FLAC__stream_encoder_get_state") &&
           so.Bind(f.newBlock, "FLAC__metadata_object_new") &&
           so.Bind(f.deleteBlock, "FLAC__metadata_object_delete") &&
           so.Bind(f.commentEntry,
                   "FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair") &&
           so.Bind(f.appendComment, "FLAC__metadata_object_vorbiscomment_append_comment") &&
           so.Bind(f.appendSeekPoints,
                   "FLAC__metadata_object_seektable_template_append_spaced_points_by_samples") &&
           so.Bind(f.sortSeekPoints, "FLAC__metadata_object_seektable_template_sort") &&
           so.Bind(f.setApplicationData, "FLAC__metadata_object_application_set_data");
}

} // namespace

FlacLibraryRef LoadedFlacLibrary() {
    const auto& loaded = LoadCodecLibrary<FlacLibrary>("libFLAC.so.12", Bind);
    return {loaded.Usable(), loaded.Failure()};
}

} // namespace sonabrix
