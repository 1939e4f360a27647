/*
 * Walks the chunks of a file once, front to back, and collects each as one part, the data chunk
 * giving only its header. Each read goes through ReadAt, which seeks to an absolute position
 * first, so no step depends on where the last one left the file. A failed check or read ends the
 * walk with nullopt: the caller gets the parts complete or not at all.
 */
#include "fileio/ForeignChunks.h"

#include "fileio/FileRef.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

// A FLAC metadata block's 24-bit length, less the application id.
constexpr uint64_t kMostPartBytes = (1u << 24) - 1 - 4;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kBlockAlignAt = 12; // in the "fmt " body

// Reads exactly `bytes` at `offset`; false when the file holds fewer.
bool ReadAt(FileRef& file, int64_t offset, std::vector<uint8_t>& into) {
    if (FileSeek(file, offset, platform::FILE_BEGIN) != offset) {
        return false;
    }
    std::size_t got = 0;
    // One read may give fewer bytes than asked, so the next goes on behind them; 0 before the
    // buffer is full means the file has ended.
    while (got < into.size()) {
        const int32_t n = FileRead(file, std::span<uint8_t>(into).subspan(got));
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

class FileCloser {
public:
    explicit FileCloser(FileRef& file) : file_(file) {}
    ~FileCloser() { CloseFileHandle(file_); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    FileRef& file_;
};

} // namespace

std::optional<std::vector<std::vector<uint8_t>>> ReadForeignChunks(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    const FileCloser closer(file);
    std::vector<uint8_t> riff(kRiffHeader);
    if (!ReadAt(file, 0, riff) || ReadLE32(riff, 0) != FourCC("RIFF") ||
        ReadLE32(riff, 8) != FourCC("WAVE")) {
        return std::nullopt;
    }
    // The size field leaves out its own 8-byte header: a field of 36 puts the end at 44. 64 bits
    // keep the sum from wrapping.
    const uint64_t end = uint64_t{ReadLE32(riff, 4)} + kChunkHeader;
    std::vector<std::vector<uint8_t>> parts{riff};
    uint64_t at = kRiffHeader;
    uint32_t blockAlign = 0;
    bool data = false;
    while (at + kChunkHeader <= end) {
        std::vector<uint8_t> header(kChunkHeader);
        if (!ReadAt(file, static_cast<int64_t>(at), header)) {
            return std::nullopt;
        }
        const uint32_t id = ReadLE32(header, 0);
        const uint64_t size = ReadLE32(header, 4);
        // Chunks start at even positions: a size of 5 takes 6 bytes.
        const uint64_t padded = size + (size & 1);
        if (at + kChunkHeader + padded > end) {
            return std::nullopt;
        }
        // blockAlign stays 0 until a long enough "fmt " chunk has been read, so the data must come
        // after it. With 4-byte frames a data size of 10 is refused.
        if (id == FourCC("data")) {
            // An odd data size's pad byte has no place among the parts either.
            if (data || blockAlign == 0 || size % blockAlign != 0 || (size & 1) != 0) {
                return std::nullopt;
            }
            data = true;
            parts.push_back(header);
        } else {
            // Tested before the buffer is made, so a part too large for a block is never
            // allocated.
            if (kChunkHeader + padded > kMostPartBytes) {
                return std::nullopt;
            }
            std::vector<uint8_t> chunk(kChunkHeader + padded);
            if (!ReadAt(file, static_cast<int64_t>(at), chunk)) {
                return std::nullopt;
            }
            if (id == FourCC("fmt ") && size >= kBlockAlignAt + 2) {
                blockAlign = ReadLE16(chunk, kChunkHeader + kBlockAlignAt);
            }
            parts.push_back(std::move(chunk));
        }
        at += kChunkHeader + padded;
    }
    // What follows the last chunk, or a RIFF size the chunks do not fill, has no place here.
    if (!data || at != end) {
        return std::nullopt;
    }
    return parts;
}

} // namespace sonabrix
