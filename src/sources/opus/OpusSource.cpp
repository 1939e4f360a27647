/*
 * Recognises an Ogg Opus file by its first packet alone and, on opening, describes the decoder's
 * output as a DecodedStream. Claims does not ask for the library, so a file can be claimed and
 * Open still fail, with `why` saying why the library could not be used.
 */
#include "sources/opus/OpusSource.h"

#include "platform/acm/WaveFormat.h"
#include "sources/decoded/OggStart.h"
#include "sources/opus/OpusDecoder.h"

namespace sonabrix {
namespace {

// The format tag ffmpeg gives Opus in WAV files.
constexpr uint16_t kOpusTag = 0x704F;

} // namespace

bool OpusSource::Claims(FileRef& file) const {
    return FirstOggPacketStarts(file, "OpusHead");
}

std::optional<DecodedStream> OpusSource::Open(FileRef file, std::string& why) {
    const OpusLibrary* opus = Opus();
    if (opus == nullptr) {
        why = OpusLibraryFailure();
        return std::nullopt;
    }
    auto decoder = OpusDecoder::Open(*opus, std::move(file), why);
    if (!decoder) {
        return std::nullopt;
    }
    const OpusDecoder::StreamInfo info = decoder->Info();
    DecodedStream stream;
    stream.record = DecodedRecord(OpusDecoder::kRate, info.channels, 32, WAVE_FORMAT_IEEE_FLOAT);
    stream.frames = info.frames;
    stream.bitrate = info.bitrate;
    stream.metadata = decoder->Metadata();
    stream.codec = "Opus";
    stream.tag = kOpusTag;
    // Moved last, since the lines above still read through `decoder`.
    stream.decoder = std::move(decoder);
    return stream;
}

} // namespace sonabrix
