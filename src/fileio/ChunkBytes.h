// Reading the fields of a chunk's body in the byte order of its form, and building chunk bodies
// and whole chunks (little-endian, each padded to even size) for a file being written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

namespace sonabrix {

// A chunk body whose numbers are little-endian, or big-endian in a RIFX file. Reads outside the
// body throw std::out_of_range, as the byte helpers do: callers check the sizes first.
class ChunkFields {
public:
    ChunkFields(std::span<const uint8_t> body, bool bigEndian) : body_(body), big_(bigEndian) {}

    std::size_t size() const { return body_.size(); }
    std::span<const uint8_t> bytes() const { return body_; }
    uint16_t U16(std::size_t at) const { return big_ ? ReadBE16(body_, at) : ReadLE16(body_, at); }
    uint32_t U32(std::size_t at) const { return big_ ? ReadBE32(body_, at) : ReadLE32(body_, at); }
    // A four-character code: bytes, the same in either order.
    uint32_t Id(std::size_t at) const { return ReadLE32(body_, at); }
    // Bytes inside the body, read in the same order.
    ChunkFields Part(std::span<const uint8_t> part) const { return ChunkFields(part, big_); }

private:
    std::span<const uint8_t> body_;
    bool big_;
};

// Little-endian bytes appended one field after the other.
class ByteSink {
public:
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Bytes(std::span<const uint8_t> bytes);
    // A chunk: its id, its size, the body and a pad byte after an odd body.
    void Chunk(uint32_t id, std::span<const uint8_t> body);
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The four characters of a chunk id as text.
std::string IdText(uint32_t id);
// The id whose characters are the first four of `text` (spaces where it has fewer).
uint32_t IdOf(std::string_view text);

} // namespace sonabrix
