#include "sources/WavSource.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

// Where the byte rate, block align and cbSize lie in a record.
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

bool WavSource::Describe(WavHeader& header, WavMetadata metadata, std::optional<uint64_t> dataSize,
                         std::optional<int64_t> heldLength) {
    AudioFormat format = AudioFormat::FromRecord(header.record);
    // A cbSize that announces more bytes than the chunk holds would send readers of the record
    // past its end.
    if (header.format->size >= kWaveFormatSize &&
        format.extra.size() < ReadLE16(header.record, kExtraSizeAt)) {
        return false;
    }
    const bool linear = LinearSamples(format);
    if (linear) {
        DeriveMissingRates(format, header.record);
    }
    if (auto note = AlignToFrame(format, header.record)) {
        metadata.notes.push_back(std::move(*note));
    }
    const int64_t dataOffset = header.data->offset;
    // G.711, ADPCM, GSM and MP3 data are byte streams whatever the form, as sox reads them.
    swapWidth_ = header.form == WavForm::Rifx && linear && ContainerBytes(format) <= kMaxSwapWidth
                     ? ContainerBytes(format)
                     : 0;
    dataOffset_ = dataOffset;
    lengthKnown_ = dataSize.has_value();
    // A size past what positions can hold is only a claim: reading stops where the data end.
    dataSize_ = SaturateCast<int64_t>(
        std::min(dataSize.value_or(std::numeric_limits<uint64_t>::max()),
                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - dataOffset)));
    frameBytes_ = linear ? format.blockAlign : 0;
    ending_ = {};
    // A data chunk that claims part of a frame at its end ends before it.
    const int64_t claimedPart = frameBytes_ > 0 && lengthKnown_ ? dataSize_ % frameBytes_ : 0;
    dataSize_ -= claimedPart;
    watchesCuts_ = heldLength.has_value();
    const int64_t heldBytes = heldLength.value_or(lengthKnown_ ? dataSize_ + claimedPart : 0);
    heldSize_ = std::clamp<int64_t>(heldBytes, 0, dataSize_);
    heldPart_ = std::clamp<int64_t>(heldBytes - dataSize_, 0, claimedPart);
    timing_ = FrameTiming(format, heldSize_, lengthKnown_ ? dataSize_ : 0, header.factFrames);
    formatBuffer_ = std::move(header.record);
    format_ = std::move(format);
    metadata_ = std::move(metadata);
    return true;
}

int64_t WavSource::EndOfData(int64_t at, int64_t got, bool fileEnded) {
    const int64_t end = at + got;
    if (fileEnded && watchesCuts_ && end < dataOffset_ + heldSize_) {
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
        MoveTo(whole);
    }
    return whole - at;
}

SourceStatus WavSource::SeekTo(int32_t value, int32_t mode) {
    if (Position() == kUnknownPosition) {
        return SourceStatus::Ok;
    }
    int64_t target = 0;
    if (mode == 0) {
        // A percent of data of unknown length is nowhere but their start.
        if (value < 0 || value > 100 || (!lengthKnown_ && value != 0)) {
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
    MoveTo(where);
    return SourceStatus::Ok;
}

std::optional<WavSource::ReadPlan> WavSource::PlanRead(std::size_t room) const {
    constexpr auto kMaxRead = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    const int64_t p = Position();
    const int64_t e = DataEnd();
    if (p < 0 || p > e) {
        return std::nullopt;
    }
    const auto requested = static_cast<int64_t>(std::min(room, kMaxRead));
    return ReadPlan{p, requested, std::min(requested, e - p)};
}

SourceStatus WavSource::Read(std::span<uint8_t> destination, int32_t& delivered) {
    if (!IsOpen()) {
        return SourceStatus::NotOpen;
    }
    const auto plan = PlanRead(destination.size());
    if (!plan) {
        delivered = 0;
        return SourceStatus::End;
    }
    const auto [p, requested, want] = *plan;
    const auto out = destination.first(static_cast<std::size_t>(want));
    const int64_t got = ReadData(out);
    if (got < 0) {
        delivered = -1;
        return SourceStatus::End;
    }
    // A short read means the source ends before its data chunk says it does.
    const bool end = want < requested || got < want;
    const int64_t handed = end ? EndOfData(p, got, got < want) : got;
    delivered = static_cast<int32_t>(handed);
    if (handed > 0) {
        Delivering(p, out.first(static_cast<std::size_t>(handed)));
    }
    return end ? SourceStatus::End : SourceStatus::Ok;
}

bool WavSource::EndOfStream() {
    return Position() >= DataEnd();
}

int64_t WavSource::AlignToBlock(int64_t offset) const {
    // No alignment when the format declares no block size.
    return format_.blockAlign == 0 ? offset : offset - offset % format_.blockAlign;
}

int32_t WavSource::Milliseconds(int64_t bytes) const {
    if (const auto frames = timing_.FramesIn(bytes); frames && format_.rate != 0) {
        return RoundToInt32(static_cast<double>(*frames) / format_.rate * 1000.0);
    }
    if (format_.byteRate == 0) {
        return 0;
    }
    return RoundToInt32(static_cast<double>(bytes) / format_.byteRate * 1000.0);
}

int32_t WavSource::samplerate() const {
    return static_cast<int32_t>(format_.rate);
}

int16_t WavSource::channels() const {
    return static_cast<int16_t>(format_.channels);
}

int16_t WavSource::bitspersample() const {
    return format_.bits == 0 ? int16_t{16} : static_cast<int16_t>(format_.bits);
}

int32_t WavSource::Bitrate() const {
    return SaturateCast<int32_t>(static_cast<int64_t>(format_.byteRate) * 8);
}

int32_t WavSource::position() const {
    const int64_t p = Position();
    return p < 0 ? 0 : Milliseconds(p - dataOffset_);
}

int32_t WavSource::Duration() const {
    if (!lengthKnown_) {
        return 0;
    }
    if (const auto frames = timing_.Frames(); frames && format_.rate != 0) {
        return RoundToInt32(static_cast<double>(*frames) / format_.rate * 1000.0);
    }
    return Milliseconds(heldSize_);
}

int64_t WavSource::FramePosition() const {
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

int64_t WavSource::Frames() const {
    return lengthKnown_ ? timing_.Frames().value_or(-1) : -1;
}

} // namespace sonabrix
