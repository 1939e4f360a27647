/*
 * Splits a LIST body into its subchunks and builds such a body from chunks already made. The
 * subchunks are spans into the caller's bytes and hold only as long as those do.
 */
#include "fileio/ListChunk.h"

namespace sonabrix {
namespace {

constexpr std::size_t kSubHeader = 8;

bool Printable(uint8_t b) {
    return b >= 0x20 && b < 0x7F;
}

// Whether four bytes from `at` read as a chunk id: printable characters.
bool StartsId(std::span<const uint8_t> body, std::size_t at) {
    // `at` must not lie past the end, or this unsigned subtraction wraps.
    if (body.size() - at < 4) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!Printable(body[at + i])) {
            return false;
        }
    }
    return true;
}

} // namespace

uint32_t ListType(const ChunkFields& list) {
    return list.size() < kListTypeSize ? 0 : list.Id(0);
}

std::optional<std::vector<Subchunk>> ListSubchunks(const ChunkFields& list, std::string& why) {
    std::vector<Subchunk> found;
    const auto body = list.bytes();
    std::size_t at = kListTypeSize;
    // The first test guards the subtraction when the body is shorter than its type. Fewer than 8
    // bytes left at the end are ignored.
    while (at <= body.size() && body.size() - at >= kSubHeader) {
        const uint32_t id = list.Id(at);
        const uint32_t size = list.U32(at + 4);
        if (size > body.size() - at - kSubHeader) {
            why = "its " + IdText(id) + " chunk runs past the end of the list";
            return std::nullopt;
        }
        found.push_back({id, body.subspan(at + kSubHeader, size)});
        at += kSubHeader + size;
        // The pad byte, unless it is missing and a chunk id follows at once.
        if (size % 2 == 1 && at < body.size() && !(StartsId(body, at) && !StartsId(body, at + 1))) {
            // When ids can be read at both places, the byte counts as a pad: a space used as
            // padding before "IART" reads as " IAR", but "IART" starts one byte later.
            ++at;
        }
    }
    return found;
}

std::vector<uint8_t> ListBody(uint32_t type, std::span<const uint8_t> chunks) {
    ByteSink sink;
    sink.U32(type);
    sink.Bytes(chunks);
    return std::move(sink.bytes());
}

} // namespace sonabrix
