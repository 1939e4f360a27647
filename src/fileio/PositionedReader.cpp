/*
 * Checks positions against a length fixed at construction, then reads through Fill, from memory or
 * from the file. Fill tests no bounds itself, so its callers must do so first.
 */
#include "fileio/PositionedReader.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {
namespace {
constexpr uint64_t kHeaderSize = 8;
}

bool PositionedReader::ReadAt(int64_t at, std::span<uint8_t> out) {
    const auto width = static_cast<int64_t>(out.size());
    // Subtracting cannot overflow where `at + width` could. Of 100 bytes, a read at 96 may take 4.
    return at >= 0 && width <= length_ - at && Fill(at, out);
}

void PositionedReader::ReadSome(int64_t at, std::span<uint8_t> out) {
    if (at < 0 || at > length_) {
        return;
    }
    const auto inside = static_cast<std::size_t>(
        std::min<uint64_t>(out.size(), static_cast<uint64_t>(length_ - at)));
    Fill(at, out.first(inside));
}

std::optional<int64_t> PositionedReader::After(int64_t at, uint64_t size) const {
    // A chunk at 12 of 5 bytes ends at 12 + 8 + 1 + 5 = 26. A sum too large stops at the maximum
    // instead of wrapping to a position inside.
    const uint64_t next =
        SaturatingAdd(SaturatingAdd(static_cast<uint64_t>(at), kHeaderSize + (size & 1u)), size);
    if (next > static_cast<uint64_t>(length_)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(next);
}

bool PositionedReader::Fill(int64_t at, std::span<uint8_t> out) {
    if (file_ == nullptr) {
        std::ranges::copy(bytes_.subspan(static_cast<std::size_t>(at), out.size()), out.begin());
        return true;
    }
    if (FileSeek(*file_, at, platform::FILE_BEGIN) != at) {
        return false;
    }
    // A file read gives fewer bytes only at its end, which a file cut meanwhile may have moved.
    while (!out.empty()) {
        const int32_t got = FileRead(*file_, out);
        if (got <= 0) {
            return false;
        }
        out = out.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace sonabrix
