// FLAC's metadata blocks as a WAV file's metadata: the VORBIS_COMMENT block's comments as LIST
// INFO fields, PICTURE blocks named among the dropped items, and the tracks of a CUESHEET as
// cue points labelled "Track NN" at the first frame of their index 1 (of their first index
// where they have none).
#pragma once

#include <FLAC/format.h>

#include "fileio/WavMetadata.h"

namespace sonabrix {

void AddFlacBlock(const FLAC__StreamMetadata& block, WavMetadata& metadata);

} // namespace sonabrix
