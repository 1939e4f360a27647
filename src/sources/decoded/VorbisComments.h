// Vorbis comments (FLAC's VORBIS_COMMENT block, the comment headers of Ogg Vorbis and Opus) as
// the LIST INFO fields a WAV file carries, field by field:
//
//     TITLE INAM   ARTIST IART   ALBUM IPRD   DATE ICRD   TRACKNUMBER ITRK   GENRE IGNR
//     COMMENT, DESCRIPTION ICMT   COPYRIGHT ICOP   ENCODER ISFT   ENCODED_BY ITCH
//     LANGUAGE ILNG   ENGINEER IENG   KEYWORDS IKEY   SUBJECT ISBJ
//
// as ffmpeg, libsndfile and TagLib map them. Comments of other names, and pictures, have no
// field to go to: they are named among the metadata's dropped items.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fileio/WavMetadata.h"

namespace sonabrix {

// Adds one comment, "NAME=value" in UTF-8 (the name in any case), to the metadata; one without
// "=" is noted as malformed.
void AddVorbisComment(std::span<const uint8_t> comment, WavMetadata& metadata);

// Adds the comments of a comment header as libvorbisfile and libopusfile hold them: `count`
// texts of the lengths given, either array possibly null.
void AddVorbisComments(const char* const* comments, const int* lengths, int count,
                       WavMetadata& metadata);

// Names a picture the file holds among the dropped items.
//   type: the picture type of ID3v2's APIC frame (3 the front cover).
void AddPicture(uint32_t type, std::string_view mime, uint64_t bytes, WavMetadata& metadata);

} // namespace sonabrix
