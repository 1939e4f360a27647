/*
 * Appends numbers low byte first to one growing buffer, U32 as two U16 calls and Chunk out of U32
 * and Bytes, and turns chunk ids into text and back in that same byte order.
 */
#include "fileio/ChunkBytes.h"

namespace sonabrix {

void ByteSink::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteSink::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void ByteSink::Bytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ByteSink::Chunk(uint32_t id, std::span<const uint8_t> body) {
    U32(id);
    U32(static_cast<uint32_t>(body.size()));
    Bytes(body);
    // The size written above leaves the pad out: a 3-byte body takes 8 + 3 + 1 = 12 bytes, and its
    // size field says 3.
    if (body.size() % 2 == 1) {
        bytes_.push_back(0);
    }
}

std::string IdText(uint32_t id) {
    std::string text(4, ' ');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    }
    return text;
}

uint32_t IdOf(std::string_view text) {
    uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
        id |= static_cast<uint32_t>(c) << (8 * i);
    }
    return id;
}

} // namespace sonabrix
