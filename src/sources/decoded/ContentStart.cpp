#include "sources/decoded/ContentStart.h"

#include <array>

namespace sonabrix {
namespace {

constexpr int64_t kHeaderBytes = 10;
constexpr uint8_t kFooterFlag = 0x10;
// More tags than this in a row are no file's honest start.
constexpr int kMostTags = 8;

} // namespace

std::optional<int64_t> ContentStart(FileRef& file) {
    int64_t at = 0;
    for (int tags = 0; tags < kMostTags; ++tags) {
        std::array<uint8_t, kHeaderBytes> h{};
        if (FileSeek(file, at, platform::FILE_BEGIN) != at) {
            return std::nullopt;
        }
        const int32_t got = FileRead(file, h);
        if (got < 0) {
            return std::nullopt;
        }
        // The size is four bytes of seven bits each.
        if (got < kHeaderBytes || h[0] != 'I' || h[1] != 'D' || h[2] != '3' ||
            ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0) {
            return at;
        }
        const int64_t size =
            (int64_t{h[6]} << 21) | (int64_t{h[7]} << 14) | (int64_t{h[8]} << 7) | int64_t{h[9]};
        at += kHeaderBytes + size + ((h[5] & kFooterFlag) != 0 ? kHeaderBytes : 0);
    }
    return at;
}

} // namespace sonabrix
