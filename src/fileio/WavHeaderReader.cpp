#include "fileio/WavHeaderReader.h"

#include <algorithm>
#include <array>
#include <span>

#include "fileio/PositionedReader.h"
#include "fileio/RifxRecord.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr uint64_t kHeaderSize = 8;
constexpr uint32_t kMinFormatChunk = 16;
// The largest record a "fmt " chunk can describe: 18 fixed bytes and a 16-bit cbSize. A chunk
// may declare more (padding, or a hostile size); only this much of it is ever kept.
constexpr uint64_t kMaxRecord = kWaveFormatSize + 0xFFFF;
// A 32-bit size field holding this defers to the ds64 chunk (RF64), or means "up to the end of
// the file" (a writer that could not come back to fix its header).
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;
// riffSize, dataSize and sampleCount (64-bit each), then the table's length.
constexpr std::size_t kDs64Fixed = 28;
// A table entry: a chunk id and its 64-bit size.
constexpr std::size_t kDs64Entry = 12;

// A chunk header's 32-bit size in the byte order of the file's form.
uint32_t SizeField(std::span<const uint8_t> header, WavForm form) {
    return form == WavForm::Rifx ? ReadBE32(header, 4) : ReadLE32(header, 4);
}

// The form a top-level chunk id opens; nothing for any other id.
std::optional<WavForm> FormOf(uint32_t id) {
    if (id == FourCC("RIFF")) {
        return WavForm::Riff;
    }
    if (id == FourCC("RIFX")) {
        return WavForm::Rifx;
    }
    if (id == FourCC("RF64") || id == FourCC("BW64")) {
        return WavForm::Rf64;
    }
    return std::nullopt;
}

// A chunk id is four printable ASCII characters; anything else is padding or damage.
bool IsChunkId(std::span<const uint8_t> id) {
    return std::ranges::all_of(id.first(4), [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

struct WaveForm {
    int64_t firstChunk = 0; // the position of the first chunk inside it
    WavForm form = WavForm::Riff;
};

// The first top-level chunk of form WAVE, of any of the forms. Chunks before it are skipped
// by their sizes in their own byte order.
std::optional<WaveForm> FindWaveForm(PositionedReader& in) {
    std::optional<int64_t> at = 0;
    while (at) {
        std::array<uint8_t, 12> bytes{};
        if (!in.ReadAt(*at, std::span(bytes).first(kHeaderSize))) {
            return std::nullopt;
        }
        const auto form = FormOf(ReadLE32(bytes, 0));
        if (form && in.ReadAt(*at, bytes) && ReadLE32(bytes, 8) == FourCC("WAVE")) {
            return WaveForm{*at + 12, *form};
        }
        // Bytes that are no chunk (zeros, text, another format) hold no form further on: walking
        // them 8 bytes at a time would read a whole file that is no WAV.
        if (!form && !IsChunkId(bytes)) {
            return std::nullopt;
        }
        at = in.After(*at, SizeField(bytes, form.value_or(WavForm::Riff)));
    }
    return std::nullopt;
}

// The sizes a ds64 chunk gives: the data chunk's, and its table's entries by chunk id.
struct Ds64 {
    std::optional<uint64_t> dataSize;
    std::vector<std::pair<uint32_t, uint64_t>> table;
};

Ds64 ReadDs64(PositionedReader& in, const WavChunk& chunk) {
    Ds64 sizes;
    std::array<uint8_t, kDs64Fixed> fixed{};
    if (chunk.size < kDs64Fixed || !in.ReadAt(chunk.offset, fixed)) {
        return sizes;
    }
    sizes.dataSize = ReadLE64(fixed, 8);
    // Entries the chunk does not hold whole are not read, whatever the count claims.
    const uint64_t entries =
        std::min<uint64_t>(ReadLE32(fixed, 24), (chunk.size - kDs64Fixed) / kDs64Entry);
    int64_t at = chunk.offset + static_cast<int64_t>(kDs64Fixed);
    for (uint64_t i = 0; i < std::min<uint64_t>(entries, kMaxListedChunks); ++i) {
        std::array<uint8_t, kDs64Entry> entry{};
        if (!in.ReadAt(at, entry)) {
            break;
        }
        sizes.table.emplace_back(ReadLE32(entry, 0), ReadLE64(entry, 4));
        at += static_cast<int64_t>(kDs64Entry);
    }
    return sizes;
}

// The size a chunk whose header says 0xFFFFFFFF has: the ds64 chunk's entry for it, or for
// the data chunk, the bytes from its start to the end of the file.
uint64_t ResolvedSize(const WavChunk& chunk, const Ds64& ds64, const PositionedReader& in) {
    if (chunk.id == FourCC("data")) {
        if (ds64.dataSize) {
            return *ds64.dataSize;
        }
        return static_cast<uint64_t>(std::max<int64_t>(0, in.length() - chunk.offset));
    }
    const auto entry =
        std::ranges::find(ds64.table, chunk.id, &std::pair<uint32_t, uint64_t>::first);
    return entry != ds64.table.end() ? entry->second : chunk.size;
}

// The bytes of the format record a chunk of this location holds, little-endian.
std::vector<uint8_t> ReadRecord(PositionedReader& in, const WavChunk& format, WavForm form) {
    if (format.size < kMinFormatChunk) {
        return {};
    }
    std::vector<uint8_t> record(
        static_cast<std::size_t>(std::clamp<uint64_t>(format.size, kWaveFormatSize, kMaxRecord)));
    const auto stored =
        std::min<uint64_t>(RecordBytesOfChunk(SaturateCast<uint32_t>(format.size)), record.size());
    in.ReadSome(format.offset, std::span(record).first(static_cast<std::size_t>(stored)));
    if (form == WavForm::Rifx) {
        SwapRifxRecord(record);
    }
    return record;
}

} // namespace

bool HoldsWaveForm(FileRef& file) {
    const int64_t length = FileSeek(file, 0, platform::FILE_END);
    if (length < 0) {
        return false;
    }
    PositionedReader in(file, length);
    return FindWaveForm(in).has_value();
}

namespace {

WavHeader WalkHeader(PositionedReader& in) {
    WavHeader header;
    const int64_t length = in.length();
    header.fileLength = length;
    const std::optional<WaveForm> wave = FindWaveForm(in);
    if (!wave) {
        return header;
    }
    header.form = wave->form;
    Ds64 ds64;
    std::optional<int64_t> at = wave->firstChunk;
    while (at) {
        std::array<uint8_t, kHeaderSize> bytes{};
        if (!in.ReadAt(*at, bytes) || (header.format && header.data && !IsChunkId(bytes))) {
            header.bytesAfterChunks = length - *at;
            break;
        }
        WavChunk chunk{ReadLE32(bytes, 0), *at + static_cast<int64_t>(kHeaderSize),
                       SizeField(bytes, header.form)};
        // Only the first chunk of an RF64 file is its ds64.
        if (header.form == WavForm::Rf64 && *at == wave->firstChunk && chunk.id == FourCC("ds64")) {
            ds64 = ReadDs64(in, chunk);
        }
        if (chunk.size == kSizeInDs64) {
            chunk.size = ResolvedSize(chunk, ds64, in);
        }
        if (chunk.id == FourCC("fact") && !header.factFrames && chunk.size >= 4) {
            std::array<uint8_t, 4> frames{};
            if (in.ReadAt(chunk.offset, frames)) {
                header.factFrames =
                    header.form == WavForm::Rifx ? ReadBE32(frames, 0) : ReadLE32(frames, 0);
            }
        }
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
        header.record = ReadRecord(in, *header.format, header.form);
    }
    return header;
}

} // namespace

WavHeader ReadWavHeader(FileRef& file) {
    const int64_t length = FileSeek(file, 0, platform::FILE_END);
    if (length < 0) {
        return {};
    }
    PositionedReader in(file, length);
    return WalkHeader(in);
}

WavHeader ReadWavHeader(std::span<const uint8_t> head) {
    PositionedReader in(head);
    return WalkHeader(in);
}

} // namespace sonabrix
