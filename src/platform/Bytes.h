// Little-endian (and, for the big-endian RIFX form, big-endian) field access over byte buffers.
// Every format record and chunk header is read and written through these, so no code depends on the
// host's byte order or on struct layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace sonabrix {

namespace detail {
inline void CheckRange(std::size_t size, std::size_t at, std::size_t width) {
    if (at > size || size - at < width) {
        throw std::out_of_range("byte field outside its buffer");
    }
}
} // namespace detail

inline uint16_t ReadLE16(std::span<const uint8_t> b, std::size_t at) {
    detail::CheckRange(b.size(), at, 2);
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t ReadLE32(std::span<const uint8_t> b, std::size_t at) {
    detail::CheckRange(b.size(), at, 4);
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint64_t ReadLE64(std::span<const uint8_t> b, std::size_t at) {
    detail::CheckRange(b.size(), at, 8);
    return static_cast<uint64_t>(ReadLE32(b, at)) |
           (static_cast<uint64_t>(ReadLE32(b, at + 4)) << 32);
}

inline uint16_t ReadBE16(std::span<const uint8_t> b, std::size_t at) {
    detail::CheckRange(b.size(), at, 2);
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

inline uint32_t ReadBE32(std::span<const uint8_t> b, std::size_t at) {
    detail::CheckRange(b.size(), at, 4);
    return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
           (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}

inline void WriteLE16(std::span<uint8_t> b, std::size_t at, uint16_t v) {
    detail::CheckRange(b.size(), at, 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLE32(std::span<uint8_t> b, std::size_t at, uint32_t v) {
    detail::CheckRange(b.size(), at, 4);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    b[at + 2] = static_cast<uint8_t>(v >> 16);
    b[at + 3] = static_cast<uint8_t>(v >> 24);
}

// A four-character chunk id as stored in a RIFF header: its four bytes, compared exactly.
inline uint32_t FourCC(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24);
}

} // namespace sonabrix
