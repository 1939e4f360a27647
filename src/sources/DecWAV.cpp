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
#include "platform/acm/WaveFormat.h"
#include "sources/SampleByteOrder.h"

namespace sonabrix {
namespace {

constexpr int64_t kMaxRead = std::numeric_limits<int32_t>::max();
constexpr int64_t kMaxSwapWidth = 8;

// Where the byte rate and block align lie in a record.
constexpr std::size_t kByteRateAt = 8;
constexpr std::size_t kBlockAlignAt = 12;
constexpr std::size_t kExtraSizeAt = 16;

// Interleaved integer or float samples, plain or extensible: the formats whose block align
// and byte rate follow from the channels and bits, and whose samples have a byte order.
bool LinearSamples(const AudioFormat& format) {
    const uint16_t tag = format.StandardTag();
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
}

int64_t ContainerBytes(const AudioFormat& format) {
    return (format.bits + 7) / 8;
}

// The format's block align and byte rate written into its record, so that every reader of
// the record sees the format the source presents.
void WriteRates(const AudioFormat& format, std::span<uint8_t> record) {
    WriteLE32(record, kByteRateAt, format.byteRate);
    WriteLE16(record, kBlockAlignAt, format.blockAlign);
}

// A block align or byte rate of 0 taken from the channels, bits and rate, written into the
// record as well.
void DeriveMissingRates(AudioFormat& format, std::span<uint8_t> record) {
    if (format.blockAlign != 0 && format.byteRate != 0) {
        return;
    }
    if (format.blockAlign == 0) {
        format.blockAlign = SaturateCast<uint16_t>(format.channels * ContainerBytes(format));
    }
    if (format.byteRate == 0) {
        format.byteRate = SaturateCast<uint32_t>(SaturatingMul(format.blockAlign, format.rate));
    }
    WriteRates(format, record);
}

// Integer PCM whose block align is not one frame of a container a channel is read as sox,
// ffmpeg and libsndfile read it, by its channels and bits: the record is presented with that
// frame's block align and byte rate. The note says what the header stated; nothing when it
// agrees, or when no record can hold the frame.
std::optional<std::string> AlignToFrame(AudioFormat& format, std::span<uint8_t> record) {
    const int64_t frame = format.channels * ContainerBytes(format);
    if (format.sampleTag != WAVE_FORMAT_PCM || format.blockAlign == frame || frame == 0 ||
        frame > std::numeric_limits<uint16_t>::max()) {
        return std::nullopt;
    }
    std::string note = "block align " + std::to_string(format.blockAlign) + " is not " +
                       std::to_string(format.channels) + " channels of " +
                       std::to_string(format.bits) + " bits: read as frames of " +
                       std::to_string(frame) + " bytes";
    format.blockAlign = static_cast<uint16_t>(frame);
    format.byteRate =
        SaturateCast<uint32_t>(SaturatingMul(static_cast<uint64_t>(frame), uint64_t{format.rate}));
    WriteRates(format, record);
    return note;
}

} // namespace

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
    AudioFormat format = AudioFormat::FromRecord(header.record);
    // A cbSize that announces more bytes than the chunk holds would send readers of the record
    // past its end.
    if (header.format->size >= kWaveFormatSize &&
        format.extra.size() < ReadLE16(header.record, kExtraSizeAt)) {
        return SourceStatus::NotOpen;
    }
    WavMetadata metadata = ReadWavMetadata(file, header);
    const bool linear = LinearSamples(format);
    if (linear) {
        DeriveMissingRates(format, header.record);
    }
    if (auto note = AlignToFrame(format, header.record)) {
        metadata.notes.push_back(std::move(*note));
    }
    const int64_t dataOffset = header.data->offset;
    if (FileSeek(file, dataOffset, platform::FILE_BEGIN) != dataOffset) {
        return SourceStatus::NotOpen;
    }
    // G.711, ADPCM, GSM and MP3 data are byte streams whatever the form, as sox reads them.
    swapWidth_ = header.form == WavForm::Rifx && linear && ContainerBytes(format) <= kMaxSwapWidth
                     ? ContainerBytes(format)
                     : 0;
    dataOffset_ = dataOffset;
    // A size past what positions can hold is only a claim: reading stops where the file ends.
    dataSize_ = SaturateCast<int64_t>(
        std::min(header.data->size,
                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - dataOffset)));
    frameBytes_ = linear ? format.blockAlign : 0;
    ending_ = {};
    // A data chunk that claims part of a frame at its end ends before it.
    const int64_t claimedPart = frameBytes_ > 0 ? dataSize_ % frameBytes_ : 0;
    dataSize_ -= claimedPart;
    heldSize_ = std::clamp<int64_t>(header.fileLength - dataOffset, 0, dataSize_);
    heldPart_ = std::clamp<int64_t>(header.fileLength - dataOffset - dataSize_, 0, claimedPart);
    timing_ = FrameTiming(format, heldSize_, dataSize_, header.factFrames);
    formatBuffer_ = std::move(header.record);
    format_ = std::move(format);
    metadata_ = std::move(metadata);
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
        std::min<std::size_t>(destination.size(), static_cast<std::size_t>(kMaxRead)));
    const int64_t want = std::min(requested, e - p);
    const auto out = destination.first(static_cast<std::size_t>(want));
    delivered = FileRead(file_, out);
    readPosition_ = delivered < 0 ? kUnknownPosition : p + delivered;
    // A short or failed read means the file ends before its data chunk says it does.
    const bool end = want < requested || delivered < want;
    if (end && delivered >= 0) {
        delivered = static_cast<int32_t>(EndOfData(p, delivered, delivered < want));
    }
    if (delivered > 0 && swapWidth_ > 1) {
        TurnSamples(p, out.first(static_cast<std::size_t>(delivered)));
    }
    return end ? SourceStatus::End : SourceStatus::Ok;
}

int64_t DecWAV::EndOfData(int64_t at, int64_t got, bool fileEnded) {
    const int64_t end = at + got;
    if (fileEnded && end < dataOffset_ + heldSize_) {
        ending_.cutShort = true;
        ending_.heldMs = Milliseconds(heldSize_);
        ending_.readMs = Milliseconds(end - dataOffset_);
    }
    if (frameBytes_ <= 0) {
        return got;
    }
    const int64_t part = (end - dataOffset_) % frameBytes_;
    ending_.partialFrameBytes = fileEnded ? part : heldPart_;
    // The part of the frame that an earlier read handed out is the codec's to end.
    const int64_t whole = std::max(end - part, at);
    if (whole < end) {
        readPosition_ =
            FileSeek(file_, whole, platform::FILE_BEGIN) == whole ? whole : kUnknownPosition;
    }
    return whole - at;
}

SourceStatus DecWAV::TakeStored(std::size_t bytes, FileRange& taken) {
    taken = {};
    if (!HandsOutStored()) {
        return SourceStatus::NotOpen;
    }
    const int64_t p = Position();
    const int64_t e = DataEnd();
    if (p < 0 || p > e) {
        return SourceStatus::End;
    }
    const auto requested =
        static_cast<int64_t>(std::min<std::size_t>(bytes, static_cast<std::size_t>(kMaxRead)));
    // What the file holds now, as a read would find it: one cut short ends the data there.
    const int64_t size = FileSeek(file_, 0, platform::FILE_END);
    const int64_t inData = std::min(requested, e - p);
    int64_t want = std::clamp(inData, int64_t{0}, std::max(size - p, int64_t{0}));
    if (size >= 0 && want < requested) {
        want = EndOfData(p, want, want < inData);
    }
    readPosition_ =
        FileSeek(file_, p + want, platform::FILE_BEGIN) == p + want ? p + want : kUnknownPosition;
    taken = {&file_, p, want};
    return size < 0 || want < requested ? SourceStatus::End : SourceStatus::Ok;
}

void DecWAV::TurnSamples(int64_t at, std::span<uint8_t> bytes) {
    const int64_t w = swapWidth_;
    const int64_t end = at + static_cast<int64_t>(bytes.size());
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
        bytes[static_cast<std::size_t>(q - at)] =
            sample[static_cast<std::size_t>(w - 1 - (q - sampleAt))];
    }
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
        target =
            static_cast<int64_t>(RoundHalfEven(value / 100.0 * static_cast<double>(dataSize_)));
    } else if (mode == 1) {
        if (value < 0 || Duration() / 1000.0 < value) {
            return SourceStatus::OutOfRange;
        }
        // Without frames or a byte rate Duration is 0, so only second 0 gets here.
        const auto frameAt = timing_.BytesBefore(int64_t{value} * format_.rate);
        target = frameAt && format_.rate != 0 ? *frameAt
                                              : static_cast<int64_t>(value) * format_.byteRate;
    }
    const int64_t where = value == 0 ? dataOffset_ : dataOffset_ + AlignToBlock(target);
    const int64_t reached = FileSeek(file_, where, platform::FILE_BEGIN);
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

int64_t DecWAV::AlignToBlock(int64_t offset) const {
    // No alignment when the format declares no block size.
    return format_.blockAlign == 0 ? offset : offset - offset % format_.blockAlign;
}

int32_t DecWAV::Milliseconds(int64_t bytes) const {
    if (const auto frames = timing_.FramesIn(bytes); frames && format_.rate != 0) {
        return RoundToInt32(static_cast<double>(*frames) / format_.rate * 1000.0);
    }
    if (format_.byteRate == 0) {
        return 0;
    }
    return RoundToInt32(static_cast<double>(bytes) / format_.byteRate * 1000.0);
}

int32_t DecWAV::samplerate() const {
    return static_cast<int32_t>(format_.rate);
}

int16_t DecWAV::channels() const {
    return static_cast<int16_t>(format_.channels);
}

int16_t DecWAV::bitspersample() const {
    return format_.bits == 0 ? int16_t{16} : static_cast<int16_t>(format_.bits);
}

int32_t DecWAV::Bitrate() const {
    return SaturateCast<int32_t>(static_cast<int64_t>(format_.byteRate) * 8);
}

int32_t DecWAV::position() const {
    const int64_t p = Position();
    return p < 0 ? 0 : Milliseconds(p - dataOffset_);
}

int32_t DecWAV::Duration() const {
    if (const auto frames = timing_.Frames(); frames && format_.rate != 0) {
        return RoundToInt32(static_cast<double>(*frames) / format_.rate * 1000.0);
    }
    return Milliseconds(heldSize_);
}

int64_t DecWAV::FramePosition() const {
    const int64_t p = Position();
    if (p < 0) {
        return 0;
    }
    if (const auto frames = timing_.FramesIn(p - dataOffset_)) {
        return *frames;
    }
    // By the byte rate: a format of blocks of unknown length.
    if (format_.byteRate == 0) {
        return 0;
    }
    const long double frames =
        static_cast<long double>(p - dataOffset_) * format_.rate / format_.byteRate;
    constexpr auto kMax = static_cast<long double>(std::numeric_limits<int64_t>::max());
    return frames >= kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(frames);
}

} // namespace sonabrix
