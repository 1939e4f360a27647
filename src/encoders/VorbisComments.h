// LIST INFO fields as Vorbis comments (FLAC, Ogg Vorbis, Opus), by the mapping the common tools
// (ffmpeg, libsndfile, TagLib) share and the sources read back (sources/decoded/VorbisComments):
// INAM TITLE, IART ARTIST, IPRD ALBUM, ICRD DATE ..., IPRT also TRACKNUMBER. Values are UTF-8:
// a field stored in another 8-bit encoding is read as Latin-1, as WAV editors write.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/WavMetadata.h"

namespace sonabrix {

struct InfoCommentName {
    std::string_view info;    // the four-character INFO id
    std::string_view comment; // the Vorbis comment's field name
};

// The mapping, in the order the comments are written.
std::span<const InfoCommentName> InfoCommentNames();

struct VorbisComment {
    std::string name;
    std::string value; // UTF-8
    bool operator==(const VorbisComment&) const = default;
};

// The comments the INFO fields give, one per field the mapping names, in the field's order; a
// second field of a name already given (IPRT beside ITRK) is left out, as are empty values and
// ids the mapping lacks.
std::vector<VorbisComment> VorbisCommentsOf(const WavMetadata& metadata);

} // namespace sonabrix
