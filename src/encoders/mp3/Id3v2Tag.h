// The ID3v2.4 tag an MP3 file starts with, made from the run's LIST INFO fields as the common
// mappings pair them (the MP3 source reads them back by the same table):
//
//   INAM TIT2  IART TPE1  IPRD TALB  ICRD TDRC  ITRK/IPRT TRCK  IGNR TCON
//   ICMT COMM  ICOP TCOP  ITCH TENC  ISFT TSSE
//
// Texts go out as UTF-8 where they are valid UTF-8, else as the Latin-1 bytes they are taken
// for; no unsynchronisation, which version 2.4 readers do not need.
//
//     std::vector<Id3Text> texts = Id3TextsFromInfo(metadata.info);
//     SetId3Text(texts, "TIT2", "Other title");
//     std::vector<uint8_t> tag = Id3v2Tag(texts, pictures); // empty when there is nothing
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fileio/WavMetadata.h"

namespace sonabrix {

// One text frame: its four-character id ("COMM" for the comment) and its text.
struct Id3Text {
    std::string frame;
    std::string text;
    bool operator==(const Id3Text&) const = default;
};

// An attached picture (APIC).
struct Id3Picture {
    std::string mime = "image/jpeg";
    uint8_t type = 3; // 3: the front cover
    std::string description;
    std::vector<uint8_t> data;
};

// The frames of the LIST INFO fields that have one, each once, in the table's order.
std::vector<Id3Text> Id3TextsFromInfo(std::span<const InfoEntry> info);
// Replaces the text of that frame, or adds it; an empty text removes it.
void SetId3Text(std::vector<Id3Text>& texts, const std::string& frame, const std::string& text);
// The whole tag, header and frames; empty when there is neither text nor picture. A frame
// larger than ID3v2's 256 MiB is left out.
std::vector<uint8_t> Id3v2Tag(std::span<const Id3Text> texts, std::span<const Id3Picture> pictures);

} // namespace sonabrix
