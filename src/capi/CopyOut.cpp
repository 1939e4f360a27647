/*
 * Copies library data to a C caller's buffer, cut to its size, and reports the size of the whole.
 * A first call with NULL and 0 can thus measure for a second.
 */
#include "capi/CopyOut.h"

#include <algorithm>

#include "control/ControlErrors.h"

namespace sonabrix::capi {
namespace {

void CheckBuffer(const void* buffer, std::size_t size) {
    if (buffer == nullptr && size > 0) {
        Throw(ErrorKind::MissingObject);
    }
}

} // namespace

void CopyText(std::string_view text, char* buffer, std::size_t size, std::size_t* needed) {
    CheckBuffer(buffer, size);
    // Name texts may come as NUL-padded areas; a C reader stops at the first NUL anyway.
    text = text.substr(0, text.find('\0'));
    if (needed != nullptr) {
        *needed = text.size() + 1;
    }
    // size - 1 below would wrap round at 0.
    if (size == 0) {
        return;
    }
    // "abcdef" into a size of 4 gives "abc" and the NUL, with 7 as the needed size.
    const std::size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = '\0';
}

void CopyBytes(std::span<const uint8_t> bytes, uint8_t* buffer, std::size_t size,
               std::size_t* needed) {
    CheckBuffer(buffer, size);
    if (needed != nullptr) {
        *needed = bytes.size();
    }
    std::copy_n(bytes.begin(), std::min(bytes.size(), size), buffer);
}

} // namespace sonabrix::capi
