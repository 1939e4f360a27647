/*
 * Builds an output path by swapping the last extension, unless it matches already.
 */
#include "OutputName.h"

#include <algorithm>
#include <string>

namespace sonabrix::cli {

std::filesystem::path OutputPathOf(const std::filesystem::path& source,
                                   std::string_view extension) {
    const std::string own = source.extension().string();
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    // The size test comes first: with no extension the string is empty, and substr(1) on it would
    // throw.
    if (own.size() == extension.size() + 1 &&
        std::ranges::equal(std::string_view(own).substr(1), extension, {}, lower, lower)) {
        return source;
    }
    std::filesystem::path output = source;
    output.replace_extension(std::string(".").append(extension));
    return output;
}

} // namespace sonabrix::cli
