/*
 * Copies the text from front to back, taking in each round a printable ASCII byte, a whole UTF-8
 * sequence approved by SequenceLength, or a single byte to escape.
 */
#include "TextEscape.h"

#include <cstdint>
#include <cstdio>

namespace sonabrix::cli {
namespace {

// The length of the valid UTF-8 sequence at the front of `text`, 0 when there is none: no
// overlong forms, surrogates or code points past U+10FFFF.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    // Bounds of the second byte, narrowed below for four leads: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 code points past the limit.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so byte(1) is not read past the end of a cut sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<uint8_t>(text.front());
        std::size_t taken = 1;
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (const std::size_t n = c >= 0x80 ? SequenceLength(text) : 0; n > 0) {
            out += text.substr(0, n);
            taken = n;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        // A bad lead is dropped alone: for C3 28, C3 becomes \xC3 and the next round keeps 28 as
        // "(".
        text.remove_prefix(taken);
    }
    return out;
}

} // namespace sonabrix::cli
