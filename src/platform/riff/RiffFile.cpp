/*
 * Finds chunks by stepping from header to header, through the file system active at construction.
 * FindRiff locates a form, and its result gives FindChunk the place to start. Both rely on Walk,
 * which gives up at the first header ReadAt cannot deliver whole, so a file that did not open
 * yields no chunk.
 */
#include "platform/riff/RiffFile.h"

#include <array>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix::platform {
namespace {
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
}

RiffFile::RiffFile(const std::string& name)
    : fs_(ActiveFileSystem()),
      handle_(fs_.Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) {
    if (IsOpen()) {
        length_ = fs_.Seek(handle_, 0, FILE_END);
        if (length_ < 0) {
            length_ = 0;
        }
    }
}

RiffFile::~RiffFile() {
    if (IsOpen()) {
        fs_.Close(handle_);
    }
}

bool RiffFile::ReadAt(int64_t at, std::span<uint8_t> out) {
    const auto width = static_cast<int64_t>(out.size());
    // The whole range must lie inside the file: with a length of 50, 8 bytes at 44 would reach 52
    // and are refused.
    if (!IsOpen() || at < 0 || at > kMaxPosition || at + width > length_) {
        return false;
    }
    return fs_.Seek(handle_, static_cast<int32_t>(at), FILE_BEGIN) == at &&
           fs_.Read(handle_, out) == width;
}

std::optional<RiffChunk> RiffFile::Walk(int64_t at, const Match& match) {
    while (true) {
        std::array<uint8_t, 8> bytes{};
        if (!ReadAt(at, bytes)) {
            return std::nullopt;
        }
        const Header h{ReadLE32(bytes, 0), ReadLE32(bytes, 4)};
        if (auto found = match(at, h)) {
            return found;
        }
        // Odd-sized data is followed by a pad byte: size 5 at 12 leads to 12 + 8 + 5 + 1 = 26.
        at += 8 + static_cast<int64_t>(h.size) + (h.size & 1u);
    }
}

std::optional<RiffChunk> RiffFile::FindRiff(uint32_t formType) {
    static const uint32_t kRiff = FourCC("RIFF");
    return Walk(0, [&](int64_t at, const Header& h) -> std::optional<RiffChunk> {
        std::array<uint8_t, 4> form{};
        if (h.id == kRiff && ReadAt(at + 8, form) && ReadLE32(form, 0) == formType) {
            // The data begins after the 8-byte header and the form type, but the size still counts
            // those 4 form bytes.
            return RiffChunk{at + 12, h.size};
        }
        return std::nullopt;
    });
}

std::optional<RiffChunk> RiffFile::FindChunk(const RiffChunk& riff, uint32_t id) {
    return Walk(riff.dataOffset, [&](int64_t at, const Header& h) -> std::optional<RiffChunk> {
        if (h.id == id) {
            return RiffChunk{at + 8, h.size};
        }
        return std::nullopt;
    });
}

} // namespace sonabrix::platform
