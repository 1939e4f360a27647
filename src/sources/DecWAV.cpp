/*
 * Hands out a WAVE file's data in two ways: as bytes, whose samples are reversed in place on
 * delivery when swapWidth_ is above 1, or as a range of the file for the taker to read. OpenSource
 * must succeed first, as it sets up the handle and read position that both ways share. Code that
 * moves the handle must finish by recording the new position or marking it unknown, since Position
 * otherwise answers from the stored value.
 */
#include "sources/DecWAV.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "fileio/MetadataReader.h"
#include "fileio/WavHeaderReader.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "sources/SampleByteOrder.h"

namespace sonabrix {
DecWAV::~DecWAV() {
    CloseSource();
}

bool DecWAV::Claims(FileRef& file) const {
    return HoldsWaveForm(file);
}

SourceStatus DecWAV::OpenSource(const std::string& fileName) {
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return SourceStatus::NotOpen;
    }
    WavHeader header = ReadWavHeader(file);
    if (!header.data || header.record.empty()) {
        return SourceStatus::NotOpen;
    }
    WavMetadata metadata = ReadWavMetadata(file, header);
    const int64_t dataOffset = header.data->offset;
    if (FileSeek(file, dataOffset, platform::FILE_BEGIN) != dataOffset ||
        !Describe(header, std::move(metadata), header.data->size, header.fileLength - dataOffset)) {
        return SourceStatus::NotOpen;
    }
    // Set last, so each failure above returns with file_ and readPosition_ untouched.
    file_ = std::move(file);
    readPosition_ = dataOffset;
    return SourceStatus::Ok;
}

SourceStatus DecWAV::CloseSource() {
    CloseFileHandle(file_);
    return SourceStatus::Ok;
}

int64_t DecWAV::ReadData(std::span<uint8_t> out) {
    // Taken before the read: Position may have to ask the file, which the read then moves.
    const int64_t p = Position();
    const int32_t got = FileRead(file_, out);
    readPosition_ = got < 0 ? kUnknownPosition : p + got;
    return got;
}

void DecWAV::Delivering(int64_t at, std::span<uint8_t> bytes) {
    if (swapWidth_ > 1) {
        TurnSamples(at, bytes);
    }
}

SourceStatus DecWAV::TakeStored(std::size_t bytes, FileRange& taken) {
    taken = {};
    if (!HandsOutStored()) {
        return SourceStatus::NotOpen;
    }
    const auto plan = PlanRead(bytes);
    if (!plan) {
        return SourceStatus::End;
    }
    const auto [p, requested, inData] = *plan;
    // What the file holds now, as a read would find it: one cut short ends the data there.
    const int64_t size = FileSeek(file_, 0, platform::FILE_END);
    // With p 1000, inData 500 and a file now 1200 bytes long, want is 200; a file already shorter
    // than p gives 0.
    int64_t want = std::clamp(inData, int64_t{0}, std::max(size - p, int64_t{0}));
    if (size >= 0 && want < requested) {
        want = EndOfData(p, want, want < inData);
    }
    // Finding the size left the handle at the file's end. Moving it past the range makes the next
    // call continue there, though nothing was read.
    readPosition_ =
        FileSeek(file_, p + want, platform::FILE_BEGIN) == p + want ? p + want : kUnknownPosition;
    taken = {&file_, p, want};
    return size < 0 || want < requested ? SourceStatus::End : SourceStatus::Ok;
}

void DecWAV::TurnSamples(int64_t at, std::span<uint8_t> bytes) {
    const int64_t w = swapWidth_;
    const int64_t end = at + static_cast<int64_t>(bytes.size());
    // With w 4, data from 44 and nine bytes read at 46, the samples start at 44, 48 and 52: only
    // 48 to 51 is reversed in place, while 44 and 52 are cut.
    const auto sampleStart = [&](int64_t q) { return dataOffset_ + (q - dataOffset_) / w * w; };
    const int64_t first = sampleStart(at);
    const int64_t last = sampleStart(end - 1);
    const int64_t wholeBegin = first == at ? at : first + w;
    const int64_t wholeEnd = last + w <= end ? end : last;
    if (wholeEnd > wholeBegin) {
        ReverseSamples(bytes.subspan(static_cast<std::size_t>(wholeBegin - at),
                                     static_cast<std::size_t>(wholeEnd - wholeBegin)),
                       static_cast<std::size_t>(w));
    }
    if (first < at) {
        TurnCutSample(first, at, bytes);
    }
    // A sample cut at both ends was already turned above; turning it here would only read the file
    // again.
    if (last + w > end && (last != first || first == at)) {
        TurnCutSample(last, at, bytes);
    }
}

void DecWAV::TurnCutSample(int64_t sampleAt, int64_t at, std::span<uint8_t> bytes) {
    const int64_t w = swapWidth_;
    if (sampleAt + w > DataEnd()) {
        return;
    }
    std::array<uint8_t, kMaxSwapWidth> stored{};
    const auto sample = std::span(stored).first(static_cast<std::size_t>(w));
    const bool whole =
        FileSeek(file_, sampleAt, platform::FILE_BEGIN) == sampleAt && FileRead(file_, sample) == w;
    // Back to where the next read starts; asked of the file again should that fail.
    if (FileSeek(file_, readPosition_, platform::FILE_BEGIN) != readPosition_) {
        readPosition_ = kUnknownPosition;
    }
    if (!whole) {
        return;
    }
    const int64_t end = at + static_cast<int64_t>(bytes.size());
    for (int64_t q = std::max(sampleAt, at); q < std::min(sampleAt + w, end); ++q) {
        // The mirrored byte may lie outside the buffer, hence the read from the file: for a sample
        // at 44 with w 4, position 46 takes stored byte 1, from 45.
        bytes[static_cast<std::size_t>(q - at)] =
            sample[static_cast<std::size_t>(w - 1 - (q - sampleAt))];
    }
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

bool DecWAV::MoveTo(int64_t where) {
    const bool moved = FileSeek(file_, where, platform::FILE_BEGIN) == where;
    readPosition_ = moved ? where : kUnknownPosition;
    return moved;
}

} // namespace sonabrix
