#include "sources/decoded/ContentStart.h"

#include <array>
#include <span>

#include "sources/Id3v2Header.h"

namespace sonabrix {
namespace {

// More tags than this in a row are no file's honest start.
constexpr int kMostTags = 8;

} // namespace

std::optional<int64_t> ContentStart(FileRef& file) {
    int64_t at = 0;
    for (int tags = 0; tags < kMostTags; ++tags) {
        std::array<uint8_t, kId3v2HeaderBytes> h{};
        if (FileSeek(file, at, platform::FILE_BEGIN) != at) {
            return std::nullopt;
        }
        const int32_t got = FileRead(file, h);
        if (got < 0) {
            return std::nullopt;
        }
        const int64_t bytes = Id3v2TagBytes(std::span(h).first(static_cast<std::size_t>(got)));
        if (bytes == 0) {
            return at;
        }
        at += bytes;
    }
    return at;
}

} // namespace sonabrix
