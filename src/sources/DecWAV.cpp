#include "sources/DecWAV.h"

#include <algorithm>
#include <limits>

#include "fileio/WavHeaderReader.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

} // namespace

DecWAV::~DecWAV() {
    CloseSource();
}

SourceStatus DecWAV::OpenSource(const std::string& fileName) {
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return SourceStatus::NotOpen;
    }
    WavHeader header = ReadWavHeader(file);
    // Positions are 32-bit: audio that ends at or past 2 GiB cannot be addressed.
    if (!header.data || header.record.empty() ||
        SaturatingAdd(static_cast<uint64_t>(header.data->offset), header.data->size) >
            static_cast<uint64_t>(kMaxPosition)) {
        return SourceStatus::NotOpen;
    }
    const WAVEFORMATEX format = ReadWaveFormat(header.record);
    // A cbSize that announces more bytes than the chunk holds would send readers of the record
    // past its end.
    if (header.format->size >= kWaveFormatSize &&
        kWaveFormatSize + format.cbSize > header.format->size) {
        return SourceStatus::NotOpen;
    }
    const auto dataOffset = static_cast<int32_t>(header.data->offset);
    if (FileSeek(file, dataOffset, platform::FILE_BEGIN) != dataOffset) {
        return SourceStatus::NotOpen;
    }
    dataOffset_ = dataOffset;
    dataSize_ = static_cast<int32_t>(header.data->size);
    formatBuffer_ = std::move(header.record);
    format_ = format;
    file_ = std::move(file);
    readPosition_ = dataOffset;
    return SourceStatus::Ok;
}

SourceStatus DecWAV::CloseSource() {
    CloseFileHandle(file_);
    return SourceStatus::Ok;
}

SourceStatus DecWAV::Read(std::span<uint8_t> destination, int32_t& delivered) {
    if (!file_.IsOpen()) {
        return SourceStatus::NotOpen;
    }
    const int64_t p = Position();
    const int64_t e = DataEnd();
    if (p < 0 || p > e) {
        delivered = 0;
        return SourceStatus::End;
    }
    const auto requested = static_cast<int64_t>(
        std::min<std::size_t>(destination.size(), static_cast<std::size_t>(kMaxPosition)));
    const int64_t want = std::min(requested, e - p);
    delivered = FileRead(file_, destination.first(static_cast<std::size_t>(want)));
    readPosition_ = delivered < 0 ? kUnknownPosition : p + delivered;
    // A short or failed read means the file ends before its data chunk says it does.
    if (want < requested || delivered < want) {
        return SourceStatus::End;
    }
    return SourceStatus::Ok;
}

SourceStatus DecWAV::SeekTo(int32_t value, int32_t mode) {
    if (!file_.IsOpen()) {
        return SourceStatus::Ok;
    }
    int64_t target = 0;
    if (mode == 0) {
        if (value < 0 || value > 100) {
            return SourceStatus::OutOfRange;
        }
        target = static_cast<int64_t>(RoundHalfEven(value / 100.0 * dataSize_));
    } else if (mode == 1) {
        if (value < 0 || Duration() / 1000.0 < value) {
            return SourceStatus::OutOfRange;
        }
        // Without a byte rate Duration is 0, so only second 0 gets here.
        target = static_cast<int64_t>(value) * format_.nAvgBytesPerSec;
    }
    const int64_t where = value == 0 ? dataOffset_ : dataOffset_ + AlignToBlock(target);
    if (where > kMaxPosition) {
        return SourceStatus::OutOfRange;
    }
    const int32_t reached = FileSeek(file_, static_cast<int32_t>(where), platform::FILE_BEGIN);
    readPosition_ = reached == where ? where : kUnknownPosition;
    return SourceStatus::Ok;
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
