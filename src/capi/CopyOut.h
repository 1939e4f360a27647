// Texts and bytes handed to a C caller: copied into the caller's buffer, as much as fits, with
// the size the whole would take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sonabrix::capi {

// Copies the text up to its first NUL and a NUL, cut to `size`; `*needed` gets that length
// and 1. A NULL
// buffer of a non-zero size is AutomationError 91.
void CopyText(std::string_view text, char* buffer, std::size_t size, std::size_t* needed);

// Copies the bytes, cut to `size`; `*needed` gets their count.
void CopyBytes(std::span<const uint8_t> bytes, uint8_t* buffer, std::size_t size,
               std::size_t* needed);

} // namespace sonabrix::capi
