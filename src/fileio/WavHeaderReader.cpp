#include "fileio/WavHeaderReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr uint64_t kHeaderSize = 8;
constexpr uint32_t kMinFormatChunk = 16;
// The largest record a "fmt " chunk can describe: 18 fixed bytes and a 16-bit cbSize. A chunk
// may declare more (padding, or a hostile size); only this much of it is ever kept.
constexpr uint64_t kMaxRecord = kWaveFormatSize + 0xFFFF;

// Reads at absolute positions of a file whose length is known, refusing what lies outside it.
class PositionedReader {
public:
    // file: open for reading; length: its size in bytes.
    PositionedReader(FileRef& file, int64_t length) : file_(file), length_(length) {}

    // Fills `out` from `at`; false, with `out` partly filled or untouched, when it does not lie
    // inside the file or the file fails.
    bool ReadAt(int64_t at, std::span<uint8_t> out) {
        const auto width = static_cast<int64_t>(out.size());
        if (at < 0 || at > kMaxPosition || width > length_ - at) {
            return false;
        }
        return FileSeek(file_, static_cast<int32_t>(at), platform::FILE_BEGIN) == at &&
               FileRead(file_, out) == width;
    }

    // Fills what of `out` the file holds from `at`; the rest is left as it is.
    void ReadSome(int64_t at, std::span<uint8_t> out) {
        if (at < 0 || at > kMaxPosition || at > length_) {
            return;
        }
        const auto inside = static_cast<std::size_t>(
            std::min<uint64_t>(out.size(), static_cast<uint64_t>(length_ - at)));
        if (FileSeek(file_, static_cast<int32_t>(at), platform::FILE_BEGIN) == at) {
            FileRead(file_, out.first(inside));
        }
    }

    // The position just past a chunk of `size` bytes whose header starts at `at`, with its pad
    // byte; nothing when that lies past the end of the file.
    std::optional<int64_t> After(int64_t at, uint64_t size) const {
        const uint64_t next = SaturatingAdd(
            SaturatingAdd(static_cast<uint64_t>(at), kHeaderSize + (size & 1u)), size);
        if (next > static_cast<uint64_t>(length_)) {
            return std::nullopt;
        }
        return static_cast<int64_t>(next);
    }

private:
    FileRef& file_;
    int64_t length_;
};

// The position of the first chunk inside the first top-level RIFF chunk of form WAVE.
std::optional<int64_t> FindWaveForm(PositionedReader& in) {
    std::optional<int64_t> at = 0;
    while (at) {
        std::array<uint8_t, 12> bytes{};
        if (!in.ReadAt(*at, std::span(bytes).first(kHeaderSize))) {
            return std::nullopt;
        }
        if (ReadLE32(bytes, 0) == FourCC("RIFF") && in.ReadAt(*at, bytes) &&
            ReadLE32(bytes, 8) == FourCC("WAVE")) {
            return *at + 12;
        }
        at = in.After(*at, ReadLE32(bytes, 4));
    }
    return std::nullopt;
}

// The bytes of the format record a chunk of this location holds.
std::vector<uint8_t> ReadRecord(PositionedReader& in, const WavChunk& format) {
    if (format.size < kMinFormatChunk) {
        return {};
    }
    std::vector<uint8_t> record(
        static_cast<std::size_t>(std::clamp<uint64_t>(format.size, kWaveFormatSize, kMaxRecord)));
    const auto stored =
        std::min<uint64_t>(RecordBytesOfChunk(SaturateCast<uint32_t>(format.size)), record.size());
    in.ReadSome(format.offset, std::span(record).first(static_cast<std::size_t>(stored)));
    return record;
}

} // namespace

WavHeader ReadWavHeader(FileRef& file) {
    WavHeader header;
    const int64_t length = FileSeek(file, 0, platform::FILE_END);
    if (length < 0) {
        return header;
    }
    PositionedReader in(file, length);
    std::optional<int64_t> at = FindWaveForm(in);
    while (at) {
        std::array<uint8_t, kHeaderSize> bytes{};
        if (!in.ReadAt(*at, bytes)) {
            break;
        }
        const WavChunk chunk{ReadLE32(bytes, 0), *at + static_cast<int64_t>(kHeaderSize),
                             ReadLE32(bytes, 4)};
        if (chunk.id == FourCC("fmt ") && !header.format) {
            header.format = chunk;
        } else if (chunk.id == FourCC("data") && !header.data) {
            header.data = chunk;
        }
        if (header.chunks.size() < kMaxListedChunks) {
            header.chunks.push_back(chunk);
        } else {
            // Past the list's end the walk goes on only as far as the format and the data.
            header.listComplete = false;
            if (header.format && header.data) {
                break;
            }
        }
        at = in.After(*at, chunk.size);
    }
    if (header.format) {
        header.record = ReadRecord(in, *header.format);
    }
    return header;
}

} // namespace sonabrix
