// The functions of libFLAC that the FLAC source calls, from the library loaded on first use.
#pragma once

#include <FLAC/stream_decoder.h>
#include <string>

namespace sonabrix {

struct FlacLibrary {
    decltype(&FLAC__stream_decoder_new) decoderNew = nullptr;
    decltype(&FLAC__stream_decoder_delete) decoderDelete = nullptr;
    decltype(&FLAC__stream_decoder_set_metadata_respond) respond = nullptr;
    decltype(&FLAC__stream_decoder_init_stream) initStream = nullptr;
    decltype(&FLAC__stream_decoder_process_until_end_of_metadata) readMetadata = nullptr;
    decltype(&FLAC__stream_decoder_process_single) processSingle = nullptr;
    decltype(&FLAC__stream_decoder_seek_absolute) seekAbsolute = nullptr;
    decltype(&FLAC__stream_decoder_flush) flush = nullptr;
    decltype(&FLAC__stream_decoder_get_state) state = nullptr;
};

// libFLAC's functions, or nullptr when it cannot be loaded.
const FlacLibrary* Flac();
// Why libFLAC cannot be used, naming it; empty while it can.
const std::string& FlacLibraryFailure();

} // namespace sonabrix
