// The Vorbis comments an Ogg Vorbis or Opus file is given for a run's metadata, from its LIST
// INFO fields as ffmpeg, libsndfile and TagLib map them:
//
//     INAM TITLE   IART ARTIST   IPRD ALBUM   ICRD DATE   ITRK, IPRT TRACKNUMBER   IGNR GENRE
//     ICMT COMMENT   ICOP COPYRIGHT   ISFT ENCODER   ITCH ENCODED_BY   ILNG LANGUAGE
//     IENG ENGINEER   IKEY KEYWORDS   ISBJ SUBJECT
//
// Other fields have no comment to go to and are left out.
#pragma once

#include <string>
#include <vector>

#include "fileio/WavMetadata.h"

namespace sonabrix {

struct VorbisComment {
    std::string name;  // upper case, as the common readers write it
    std::string value; // UTF-8
    bool operator==(const VorbisComment&) const = default;
};

// In the order of the fields. A value that is not UTF-8 is read as Latin-1, the code page WAVE
// files were written in before UTF-8; empty values are left out.
std::vector<VorbisComment> VorbisCommentsOf(const WavMetadata& metadata);

} // namespace sonabrix
