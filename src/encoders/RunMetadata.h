// What a run carries into its output beside the audio, for every container writer.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/WavMetadata.h"

namespace sonabrix {

// The descriptive texts of the encoder contract.
struct EncoderTexts {
    std::string Title, Album, Artist, SongYear, Genre, Comment, TrackNr, EncodedBy, LinkTo,
        Copyright, Composer, OrigArtist;
};

// The source's metadata with the fields the run sets, and where its positions count from.
struct RunMetadata {
    WavMetadata metadata;
    int64_t startFrame = 0;  // the source frame that is the run's first
    uint32_t sourceRate = 0; // the rate the metadata's positions count in
};

} // namespace sonabrix
