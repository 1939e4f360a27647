/*
 * Copies a text up to its first NUL; without one, find gives npos and substr takes it all.
 */
#include "fileio/TrimAtNul.h"

namespace sonabrix {

std::string TrimAtNul(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace sonabrix
