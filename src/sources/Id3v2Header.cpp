/*
 * Measures a leading ID3v2 tag from its ten header bytes alone, so the tag's body need not be in
 * the span.
 */
#include "sources/Id3v2Header.h"

namespace sonabrix {

int64_t Id3v2TagBytes(std::span<const uint8_t> head) {
    if (head.size() < kId3v2HeaderBytes || head[0] != 'I' || head[1] != 'D' || head[2] != '3' ||
        head[3] < 2 || head[3] > 4 || head[4] == 0xFF) {
        return 0;
    }
    int64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (head[i] & 0x80) {
            return 0;
        }
        // Seven bits a byte, highest first: 00 00 02 01 gives 2 * 128 + 1 = 257.
        size = size << 7 | head[i];
    }
    constexpr uint8_t kFooter = 0x10; // version 4 only
    const bool footer = head[3] == 4 && (head[5] & kFooter) != 0;
    return kId3v2HeaderBytes + size + (footer ? kId3v2HeaderBytes : 0);
}

} // namespace sonabrix
