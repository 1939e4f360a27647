#include "sources/DecWAV.h"

#include <algorithm>
#include <limits>

#include "fileio/FindRiffChunk.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// The largest record a "fmt " chunk can describe: 18 fixed bytes and a 16-bit cbSize. A chunk
// may declare more (padding, or a hostile size); only this much of it is ever kept.
constexpr std::size_t kMaxRecord = kWaveFormatSize + 0xFFFF;
constexpr int32_t kStatusNotOpen = 1;
constexpr int32_t kStatusEnd = 5;
constexpr int32_t kStatusOutOfRange = 3;

} // namespace

DecWAV::~DecWAV() {
    CloseSource();
}

int32_t DecWAV::OpenSource(const std::string& fileName) {
    if (!FileExists(fileName)) {
        return 1;
    }
    const ChunkLocation data = FindRiffChunk(fileName, "data");
    const ChunkLocation fmt = FindRiffChunk(fileName, "fmt ");
    // Positions are 32-bit: audio that ends at or past 2 GiB cannot be addressed.
    if (data.offset == 0 || fmt.offset == 0 || fmt.size < 16 ||
        static_cast<int64_t>(data.offset) + data.size > kMaxPosition) {
        return 1;
    }
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return 1;
    }
    // At least 18 bytes, so a 16- or 17-byte chunk gives a record with cbSize 0; bytes the file
    // does not supply stay zero.
    std::vector<uint8_t> buffer(std::clamp<std::size_t>(fmt.size, kWaveFormatSize, kMaxRecord));
    const auto stored = std::min<std::size_t>(RecordBytesOfChunk(fmt.size), buffer.size());
    if (FileSeek(file, fmt.offset, platform::FILE_BEGIN) == fmt.offset) {
        FileRead(file, std::span(buffer).first(stored));
    }
    const WAVEFORMATEX format = ReadWaveFormat(buffer);
    // A cbSize that announces more bytes than the chunk holds would send readers of the record
    // past its end.
    if (fmt.size >= kWaveFormatSize && kWaveFormatSize + format.cbSize > fmt.size) {
        return 1;
    }
    if (FileSeek(file, data.offset, platform::FILE_BEGIN) != data.offset) {
        return 1;
    }
    dataOffset_ = data.offset;
    dataSize_ = static_cast<int32_t>(data.size);
    formatBuffer_ = std::move(buffer);
    format_ = format;
    file_ = std::move(file);
    readPosition_ = data.offset;
    return 0;
}

int32_t DecWAV::CloseSource() {
    CloseFileHandle(file_);
    return 0;
}

int32_t DecWAV::Read(std::span<uint8_t> destination, int32_t& delivered) {
    if (!file_.IsOpen()) {
        return kStatusNotOpen;
    }
    const int64_t p = Position();
    const int64_t e = DataEnd();
    if (p < 0 || p > e) {
        delivered = 0;
        return kStatusEnd;
    }
    const auto requested = static_cast<int64_t>(
        std::min<std::size_t>(destination.size(), static_cast<std::size_t>(kMaxPosition)));
    const int64_t want = std::min(requested, e - p);
    delivered = FileRead(file_, destination.first(static_cast<std::size_t>(want)));
    readPosition_ = delivered < 0 ? kUnknownPosition : p + delivered;
    // A short or failed read means the file ends before its data chunk says it does.
    if (want < requested || delivered < want) {
        return kStatusEnd;
    }
    return 0;
}

int32_t DecWAV::SeekTo(int32_t value, int32_t mode) {
    if (!file_.IsOpen()) {
        return 0;
    }
    int64_t target = 0;
    if (mode == 0) {
        if (value < 0 || value > 100) {
            return kStatusOutOfRange;
        }
        target = static_cast<int64_t>(RoundHalfEven(value / 100.0 * dataSize_));
    } else if (mode == 1) {
        if (value < 0 || Duration() / 1000.0 < value) {
            return kStatusOutOfRange;
        }
        // Without a byte rate Duration is 0, so only second 0 gets here.
        target = static_cast<int64_t>(value) * format_.nAvgBytesPerSec;
    }
    const int64_t where = value == 0 ? dataOffset_ : dataOffset_ + AlignToBlock(target);
    if (where > kMaxPosition) {
        return kStatusOutOfRange;
    }
    const int32_t reached = FileSeek(file_, static_cast<int32_t>(where), platform::FILE_BEGIN);
    readPosition_ = reached == where ? where : kUnknownPosition;
    return 0;
}

bool DecWAV::EndOfStream() {
    return Position() >= DataEnd();
}

int64_t DecWAV::Position() const {
    if (!file_.IsOpen()) {
        return -1;
    }
    if (readPosition_ == kUnknownPosition) {
        readPosition_ = FilePos(file_); // stays unknown (-1) when the file cannot tell
    }
    return readPosition_;
}

int32_t DecWAV::AlignToBlock(int64_t offset) const {
    // No alignment when the format declares no block size.
    const int64_t aligned =
        format_.nBlockAlign == 0 ? offset : offset - offset % format_.nBlockAlign;
    return SaturateCast<int32_t>(aligned);
}

int32_t DecWAV::Milliseconds(int64_t bytes) const {
    if (format_.nAvgBytesPerSec == 0) {
        return 0;
    }
    return RoundToInt32(static_cast<double>(bytes) / format_.nAvgBytesPerSec * 1000.0);
}

int32_t DecWAV::samplerate() const {
    return static_cast<int32_t>(format_.nSamplesPerSec);
}

int16_t DecWAV::channels() const {
    return static_cast<int16_t>(format_.nChannels);
}

int16_t DecWAV::bitspersample() const {
    return format_.wBitsPerSample == 0 ? int16_t{16} : static_cast<int16_t>(format_.wBitsPerSample);
}

int32_t DecWAV::Bitrate() const {
    return SaturateCast<int32_t>(static_cast<int64_t>(format_.nAvgBytesPerSec) * 8);
}

int32_t DecWAV::position() const {
    const int64_t p = Position();
    return p < 0 ? 0 : Milliseconds(p - dataOffset_);
}

int32_t DecWAV::Duration() const {
    return Milliseconds(dataSize_);
}

} // namespace sonabrix
