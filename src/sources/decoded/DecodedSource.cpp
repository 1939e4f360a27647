/*
 * Hands decoded audio out as one run of PCM or float bytes. OpenSource takes a decoder and the
 * stream's facts from the codec's Open; Read then drains pending_ and asks the decoder for more
 * only once that buffer is used up. ended_ says the decoder has nothing further and handedBytes_
 * where the caller stands, so a seek has to set both and empty pending_. Closing drops the decoder
 * but keeps the record, from which the format can still be told.
 */
#include "sources/decoded/DecodedSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Read reports its count in an int32_t, so one call fills no more than that can hold.
constexpr std::size_t kMaxRead = std::numeric_limits<int32_t>::max();
// Byte offset of wValidBitsPerSample in a WAVEFORMATEXTENSIBLE, right after cbSize.
constexpr std::size_t kValidBitsAt = 18;

// The WAVE speaker masks of 1 to 8 channels in the order FLAC, and Vorbis and Opus once
// reordered, hand them out.
constexpr std::array<uint32_t, 9> kStandardMasks{0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};

std::string SecondsText(double seconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.3f s", seconds);
    return text.data();
}

} // namespace

// 20 bits give (20 + 7) / 8 * 8 = 24, so even a stereo stream takes the extensible record, with 20
// written as its valid bits; 16-bit stereo keeps the plain one. Above 8 channels the mask is 0,
// which assigns no speakers.
std::vector<uint8_t> DecodedRecord(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t tag) {
    const auto container = static_cast<uint16_t>((bits + 7) / 8 * 8);
    if (channels <= 2 && container == bits) {
        return MakeSampleRecord(rate, channels, bits, tag);
    }
    const uint32_t mask = channels < kStandardMasks.size() ? kStandardMasks[channels] : 0;
    auto record = MakeExtensibleSampleRecord(rate, channels, container, tag, mask);
    WriteLE16(record, kValidBitsAt, bits);
    return record;
}

// The previous stream is closed first, so a failed open leaves no decoder to read from. failure_
// gets a text only when the codec refuses, not when the file itself does not open.
SourceStatus DecodedSource::OpenSource(const std::string& fileName) {
    CloseSource();
    failure_.clear();
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return SourceStatus::NotOpen;
    }
    std::string why;
    auto stream = Open(std::move(file), why);
    // The methods below read the format straight from the record, so one shorter than
    // kWaveFormatSize counts as a failed open.
    if (!stream || !stream->decoder || stream->record.size() < kWaveFormatSize) {
        failure_ = why;
        stream_ = {};
        format_ = {};
        return SourceStatus::NotOpen;
    }
    stream_ = std::move(*stream);
    format_ = AudioFormat::FromRecord(stream_.record);
    fileName_ = fileName;
    return SourceStatus::Ok;
}

SourceStatus DecodedSource::CloseSource() {
    // The facts and metadata stay, as a closed WAV source's do; the decoder and its file go.
    stream_.decoder.reset();
    pending_.clear();
    pendingAt_ = 0;
    handedBytes_ = 0;
    ended_ = false;
    return SourceStatus::Ok;
}

std::optional<uint16_t> DecodedSource::FileFormatTag() const {
    if (stream_.codec.empty()) {
        return std::nullopt;
    }
    return stream_.tag;
}

SourceStatus DecodedSource::Read(std::span<uint8_t> destination, int32_t& delivered) {
    if (!stream_.decoder) {
        return SourceStatus::NotOpen;
    }
    const auto out = destination.first(std::min(destination.size(), kMaxRead));
    std::size_t filled = 0;
    while (filled < out.size()) {
        if (pendingAt_ < pending_.size()) {
            const std::size_t n = std::min(out.size() - filled, pending_.size() - pendingAt_);
            std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_), n,
                        out.begin() + static_cast<std::ptrdiff_t>(filled));
            pendingAt_ += n;
            filled += n;
            handedBytes_ += static_cast<int64_t>(n);
            continue;
        }
        pending_.clear();
        pendingAt_ = 0;
        if (ended_) {
            break;
        }
        // Reached only with pending_ used up and room left. A read that is filled by exactly the
        // last samples therefore still returns Ok, and the next one meets the end and returns End
        // with 0 delivered.
        const FrameDecoder::Step step = stream_.decoder->Next(pending_);
        if (step != FrameDecoder::Step::Ok) {
            StreamEnded(step == FrameDecoder::Step::Failed);
        }
    }
    delivered = static_cast<int32_t>(filled);
    return EndOfStream() ? SourceStatus::End : SourceStatus::Ok;
}

void DecodedSource::StreamEnded(bool failed) {
    ended_ = true;
    // What Read handed out, plus the frames a failing step may still have appended.
    const int64_t reached = FramePosition() + static_cast<int64_t>(pending_.size()) / FrameBytes();
    if (!failed && (stream_.frames < 0 || reached >= stream_.frames)) {
        return;
    }
    const double rate = samplerate() > 0 ? samplerate() : 1;
    // With 96000 of 144000 frames reached at 48000 Hz: "stream ends after 2.000 s of the 3.000 s
    // its header states".
    std::string warning = "the " + stream_.codec + " stream ends after " +
                          SecondsText(static_cast<double>(reached) / rate);
    if (stream_.frames >= 0) {
        warning += " of the " + SecondsText(static_cast<double>(stream_.frames) / rate) +
                   " its header states";
    }
    if (failed) {
        warning += ": " + stream_.decoder->Failure();
    }
    warning += "; the output holds what was decoded";
    stream_.metadata.warnings.push_back(std::move(warning));
}

bool DecodedSource::EndOfStream() {
    return !stream_.decoder || (ended_ && pendingAt_ >= pending_.size());
}

SourceStatus DecodedSource::SeekTo(int32_t value, int32_t mode) {
    if (!stream_.decoder) {
        return SourceStatus::Ok;
    }
    int64_t target = 0;
    if (mode == 0) {
        if (value < 0 || value > 100) {
            return SourceStatus::OutOfRange;
        }
        // 50 percent of 1001 frames is 500.5. An unstated length counts as 0 frames, so a valid
        // percent then leads to the start.
        target = static_cast<int64_t>(
            RoundHalfEven(value / 100.0 * static_cast<double>(std::max<int64_t>(Frames(), 0))));
    } else if (mode == 1) {
        // Duration is 0 for an unstated length, which leaves second 0 as the only one accepted.
        if (value < 0 || Duration() / 1000.0 < value) {
            return SourceStatus::OutOfRange;
        }
        // Widened first: 50000 s at 48000 Hz is 2.4 billion frames, past an int32_t.
        target = int64_t{value} * samplerate();
    }
    pending_.clear();
    pendingAt_ = 0;
    ended_ = Frames() >= 0 && target >= Frames();
    if (ended_) {
        // The end: nothing to decode, the decoders need not seek there.
        target = Frames();
    } else if (!stream_.decoder->Seek(target)) {
        // A refused seek leaves the decoder's position unknown, so only a fresh decoder gives a
        // known one.
        Restart();
        return SourceStatus::OutOfRange;
    }
    handedBytes_ = target * FrameBytes();
    return SourceStatus::Ok;
}

void DecodedSource::Restart() {
    // What the source said of its file stays; only the decoding starts again.
    WavMetadata metadata = std::move(stream_.metadata);
    // OpenSource replaces stream_, which would lose warnings gathered since the first open. It
    // gets fileName_ itself by reference, so it must not clear that member before using it.
    if (OpenSource(fileName_) == SourceStatus::Ok) {
        stream_.metadata = std::move(metadata);
    }
}

int64_t DecodedSource::FrameBytes() const {
    const WAVEFORMATEX f = ReadWaveFormat(stream_.record);
    // At least 1, as this is a divisor in FramePosition and StreamEnded.
    return std::max<int64_t>(f.nBlockAlign, 1);
}

int32_t DecodedSource::Milliseconds(int64_t frames) const {
    const int32_t rate = samplerate();
    return rate <= 0 ? 0 : RoundToInt32(static_cast<double>(frames) / rate * 1000.0);
}

int32_t DecodedSource::samplerate() const {
    return stream_.record.empty()
               ? 0
               : static_cast<int32_t>(ReadWaveFormat(stream_.record).nSamplesPerSec);
}

int16_t DecodedSource::channels() const {
    return stream_.record.empty() ? int16_t{0}
                                  : static_cast<int16_t>(ReadWaveFormat(stream_.record).nChannels);
}

int16_t DecodedSource::bitspersample() const {
    return stream_.record.empty()
               ? int16_t{16}
               : static_cast<int16_t>(ReadWaveFormat(stream_.record).wBitsPerSample);
}

int32_t DecodedSource::position() const {
    return Milliseconds(FramePosition());
}

int32_t DecodedSource::Duration() const {
    return Milliseconds(std::max<int64_t>(stream_.frames, 0));
}

// Counts bytes handed out, not decoded, and drops a partial frame: 10 bytes of 4-byte frames are
// position 2.
int64_t DecodedSource::FramePosition() const {
    return stream_.decoder ? handedBytes_ / FrameBytes() : 0;
}

} // namespace sonabrix
