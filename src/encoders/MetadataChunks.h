// The metadata chunks an output carries between its format (and fact) chunk and its data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/AudioFormat.h>

#include "encoders/PositionMapping.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// The chunks, each padded to even size, in this order: LIST INFO (the stored lists as they
// are, or the fields anew), bext with this conversion's coding history line, the chunks carried
// byte for byte in their file order, "cue " and LIST adtl, smpl; positions mapped by `map`. No
// bytes for metadata that is empty.
//   format: the output's format, which the coding history line describes.
std::vector<uint8_t> MetadataChunks(const WavMetadata& metadata, const PositionMap& map,
                                    const AudioFormat& format);

// A JUNK chunk of `bytes` bytes in all (8 or more, even): room left where chunks were dropped.
std::vector<uint8_t> FillerChunk(std::size_t bytes);

} // namespace sonabrix
