/*
 * Recognises a FLAC file by its four-byte marker, and opens it as a DecodedStream holding the PCM
 * format, length, bit rate, metadata and the decoder that yields the samples.
 */
#include "sources/flac/FlacSource.h"

#include <array>
#include <cmath>

#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"
#include "sources/decoded/ContentStart.h"
#include "sources/flac/FlacDecoder.h"

namespace sonabrix {
namespace {

// The format tag WAV files give FLAC.
constexpr uint16_t kFlacTag = 0xF1AC;

} // namespace

bool FlacSource::Claims(FileRef& file) const {
    const auto start = ContentStart(file);
    std::array<uint8_t, 4> magic{};
    return start && FileSeek(file, *start, platform::FILE_BEGIN) == *start &&
           FileRead(file, magic) == 4 && magic == std::array<uint8_t, 4>{'f', 'L', 'a', 'C'};
}

std::optional<DecodedStream> FlacSource::Open(FileRef file, std::string& why) {
    const FlacLibrary* flac = Flac();
    if (flac == nullptr) {
        why = FlacLibraryFailure();
        return std::nullopt;
    }
    auto decoder = FlacDecoder::Open(*flac, std::move(file), why);
    if (!decoder) {
        return std::nullopt;
    }
    const FlacDecoder::StreamInfo info = decoder->Info();
    DecodedStream stream;
    stream.record = DecodedRecord(info.rate, info.channels, info.bits, WAVE_FORMAT_PCM);
    // STREAMINFO's 0 for an unstated length becomes -1, which also keeps the division below from
    // running on zero seconds.
    stream.frames = info.frames == 0 ? -1 : SaturateCast<int64_t>(info.frames);
    if (stream.frames > 0) {
        const double seconds = static_cast<double>(stream.frames) / info.rate;
        // The average over the whole file: 441000 frames at 44100 Hz last 10 seconds, so 1000000
        // bytes give 800000 bits per second.
        stream.bitrate = SaturateCast<int32_t>(
            std::llround(static_cast<double>(decoder->FileLength()) * 8.0 / seconds));
    }
    stream.metadata = decoder->TakeMetadata();
    stream.codec = "FLAC";
    stream.tag = kFlacTag;
    // Moved last, since the file length and the metadata above are taken through this pointer.
    stream.decoder = std::move(decoder);
    return stream;
}

} // namespace sonabrix
