// Metadata texts are stored as bytes in no declared encoding: shown as UTF-8 when they are valid
// UTF-8, else read as Latin-1, as most writers of the older chunks meant them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sonabrix {

// The bytes as UTF-8 text.
std::string DisplayText(std::span<const uint8_t> bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsUtf8(std::span<const uint8_t> bytes);

} // namespace sonabrix
