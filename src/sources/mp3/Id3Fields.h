// The fields of the ID3 tags libmpg123 has parsed, as LIST INFO fields: ID3v2 text frames and
// comments (UTF-8, as libmpg123 hands them out) first, then what an ID3v1 tag adds (Latin-1,
// made UTF-8). libmpg123 parses the tags in the same pass that finds the audio, versions 2.2 to
// 2.4 with their text encodings and unsynchronisation, so no parser of ours meets their bytes.
//
//   TIT2 INAM  TPE1 IART  TALB IPRD  TDRC/TYER ICRD  TRCK ITRK  TCON IGNR
//   COMM ICMT  TCOP ICOP  TENC ITCH  TSSE ISFT
#pragma once

#include <mpg123.h>
#include <vector>

#include "fileio/WavMetadata.h"

namespace sonabrix {

// Each field once, in the order of the table above; a frame holding several strings gives
// them joined by "; ". Either tag may be absent (nullptr).
std::vector<InfoEntry> InfoFromId3(const mpg123_id3v1* v1, const mpg123_id3v2* v2);

} // namespace sonabrix
