// The file sources on arbitrary files, the WAV source and the MP3 source each: opening (one walk
// over the chunks, or libmpg123's walk over the frames), reading the data to its end in reads of
// several sizes, seeking by percent and by seconds, reading again and closing. Every handle a
// source opens must be closed again.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "MemoryFileSystem.h"
#include "Require.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"
#include "sources/mp3/DecMP3.h"

namespace {

using sonabrix::fuzz::Require;

constexpr const char* kName = "fuzz.wav";
constexpr std::array<std::size_t, 4> kReadSizes = {1, 3, 512, 4096};
using sonabrix::SourceStatus;

// Reads until the source reports the end; returns the bytes delivered.
int64_t ReadToEnd(sonabrix::cSoundSTRM& source, std::size_t first) {
    int64_t total = 0;
    std::vector<uint8_t> buffer;
    for (std::size_t i = first;; ++i) {
        buffer.assign(kReadSizes[i % kReadSizes.size()], 0);
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        Require(status == SourceStatus::Ok || status == SourceStatus::End,
                "Read answers Ok or End on an open source");
        Require(delivered >= -1 && delivered <= static_cast<int32_t>(buffer.size()),
                "Read delivers at most the buffer");
        if (status == SourceStatus::End) {
            return total;
        }
        Require(delivered == static_cast<int32_t>(buffer.size()), "a served read fills it");
        total += delivered;
    }
}

// What every open source must keep to; `most` bounds the bytes a read to the end delivers.
void Exercise(sonabrix::cSoundSTRM& source, int64_t most) {
    const auto record = source.WFXPointer();
    Require(record.size() >= sonabrix::kWaveFormatSize, "the record has its 18 bytes");
    Require(record.size() >= sonabrix::kWaveFormatSize + sonabrix::ReadWaveFormat(record).cbSize,
            "the record holds the extra bytes it announces");
    sonabrix::cSoundInf& info = source.info();
    Require(info.Duration() >= 0 && info.Bitrate() >= 0, "facts are not negative");
    Require(ReadToEnd(source, static_cast<std::size_t>(most)) <= most,
            "no more data than the file can hold");
    // A file cut short ends its reads before its data chunk's end: EndOfStream may still say
    // no.
    source.EndOfStream();
    Require(info.position() >= 0, "the position is not negative");
    Require(source.SeekTo(101, 0) == SourceStatus::OutOfRange &&
                source.SeekTo(-1, 1) == SourceStatus::OutOfRange,
            "targets out of range are refused");
    Require(source.SeekTo(50, 0) == SourceStatus::Ok, "half way is a valid target");
    ReadToEnd(source, 1);
    const int32_t second = info.Duration() / 2000;
    Require(source.SeekTo(second, 1) == SourceStatus::Ok, "a second inside the duration is valid");
    ReadToEnd(source, 2);
    Require(source.SeekTo(0, 0) == SourceStatus::Ok, "the start is a valid target");
    ReadToEnd(source, 3);
    source.CloseSource();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    sonabrix::fuzz::MemoryFileSystem fs(kName, std::span(data, size));
    {
        const sonabrix::platform::ScopedFileSystem scope(fs);
        sonabrix::DecWAV wav;
        if (wav.OpenSource(kName) == SourceStatus::Ok) {
            Exercise(wav, static_cast<int64_t>(size));
        }
        // Frames of 24 bytes, the shortest, of 1152 samples, the most, as 16-bit stereo, and a
        // few frames more that a decoder may hold back at the end.
        sonabrix::DecMP3 mp3;
        if (mp3.OpenSource(kName) == SourceStatus::Ok) {
            Exercise(mp3, (static_cast<int64_t>(size) / 24 + 4) * 1152 * 4);
        }
    }
    Require(fs.OpenHandles() == 0, "every file handle is closed again");
    return 0;
}
