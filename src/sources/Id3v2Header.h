// The ID3v2 tag that some writers put before an audio stream (MP3, and FLAC as the flac tool
// reads it): how many bytes to pass over to reach what follows it.
#pragma once

#include <cstdint>
#include <span>

namespace sonabrix {

// The bytes of a tag's header, and of its footer where it has one.
inline constexpr int64_t kId3v2HeaderBytes = 10;

// The bytes of the ID3v2 tag `head` starts with, header and footer included, or 0 when it
// starts with none: "ID3", a major version 2 to 4, a revision, flags, and a size of four 7-bit
// bytes. A head shorter than a tag's header holds none.
int64_t Id3v2TagBytes(std::span<const uint8_t> head);

} // namespace sonabrix
