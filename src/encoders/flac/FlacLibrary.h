// The functions of libFLAC that the FLAC writer calls, from the library loaded on first use.
// The writer is given them as a FlacLibraryRef, so that a test can hand it a library that is
// missing.
#pragma once

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <string>

namespace sonabrix {

struct FlacLibrary {
    decltype(&FLAC__stream_encoder_new) create = nullptr;
    decltype(&FLAC__stream_encoder_delete) destroy = nullptr;
    decltype(&FLAC__stream_encoder_set_channels) setChannels = nullptr;
    decltype(&FLAC__stream_encoder_set_bits_per_sample) setBits = nullptr;
    decltype(&FLAC__stream_encoder_set_sample_rate) setRate = nullptr;
    decltype(&FLAC__stream_encoder_set_compression_level) setLevel = nullptr;
    decltype(&FLAC__stream_encoder_set_total_samples_estimate) setTotalSamples = nullptr;
    decltype(&FLAC__stream_encoder_set_streamable_subset) setSubset = nullptr;
    decltype(&FLAC__stream_encoder_set_metadata) setMetadata = nullptr;
    decltype(&FLAC__stream_encoder_init_stream) initStream = nullptr;
    decltype(&FLAC__stream_encoder_process_interleaved) process = nullptr;
    decltype(&FLAC__stream_encoder_finish) finish = nullptr;
    decltype(&FLAC__stream_encoder_get_state) state = nullptr;
    decltype(&FLAC__metadata_object_new) newBlock = nullptr;
    decltype(&FLAC__metadata_object_delete) deleteBlock = nullptr;
    decltype(&FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair) commentEntry =
        nullptr;
    decltype(&FLAC__metadata_object_vorbiscomment_append_comment) appendComment = nullptr;
    decltype(&FLAC__metadata_object_seektable_template_append_spaced_points_by_samples)
        appendSeekPoints = nullptr;
    decltype(&FLAC__metadata_object_seektable_template_sort) sortSeekPoints = nullptr;
    decltype(&FLAC__metadata_object_application_set_data) setApplicationData = nullptr;
};

// The library as a writer is given it: its functions, or none and why.
struct FlacLibraryRef {
    const FlacLibrary* functions = nullptr;
    std::string failure; // naming the library; empty while it can be used
};

// libFLAC as the process loads it (libFLAC.so.12, the ABI of the headers built against).
FlacLibraryRef LoadedFlacLibrary();

} // namespace sonabrix
