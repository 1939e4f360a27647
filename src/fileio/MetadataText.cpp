/*
 * Decides by strict UTF-8 decoding whether a text can be shown as it is; a single malformed
 * sequence makes DisplayText read the whole text as Latin-1, where each byte is the code point of
 * the same value.
 */
#include "fileio/MetadataText.h"

namespace sonabrix {
namespace {

// The length of the sequence a lead byte starts, with the least value it may encode; 0 for a
// byte no sequence starts with.
struct Lead {
    std::size_t length;
    uint32_t least;
};

Lead LeadOf(uint8_t b) {
    if (b < 0x80) {
        return {1, 0};
    }
    if ((b & 0xE0) == 0xC0) {
        return {2, 0x80};
    }
    if ((b & 0xF0) == 0xE0) {
        return {3, 0x800};
    }
    if ((b & 0xF8) == 0xF0) {
        return {4, 0x10000};
    }
    return {0, 0};
}

} // namespace

bool IsUtf8(std::span<const uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Lead lead = LeadOf(bytes[i]);
        if (lead.length == 0 || bytes.size() - i < lead.length) {
            return false;
        }
        // The mask keeps the lead byte's value bits: for length 3 it is 0x7F >> 3 = 0x0F, so 0xE2
        // gives 2.
        uint32_t value = lead.length == 1 ? bytes[i] : bytes[i] & (0x7Fu >> lead.length);
        for (std::size_t k = 1; k < lead.length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (bytes[i + k] & 0x3Fu);
        }
        // The least value catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte
        // sequence must reach.
        if (value < lead.least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += lead.length;
    }
    return true;
}

std::string DisplayText(std::span<const uint8_t> bytes) {
    if (IsUtf8(bytes)) {
        return {bytes.begin(), bytes.end()};
    }
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            // Two bytes hold any value up to 0xFF: 0xE9 becomes C3 A9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

} // namespace sonabrix
