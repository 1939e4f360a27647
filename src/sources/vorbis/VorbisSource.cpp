/*
 * Recognises Ogg Vorbis by its first packet and turns an opened VorbisDecoder into a DecodedStream
 * carrying its format, length, bit rate and comments. Claims does not ask for libvorbisfile; a
 * library that cannot be used shows up only in Open, through `why`.
 */
#include "sources/vorbis/VorbisSource.h"

#include "platform/acm/WaveFormat.h"
#include "sources/decoded/OggStart.h"
#include "sources/vorbis/VorbisDecoder.h"

namespace sonabrix {
namespace {

// The format tag WAV files give Vorbis.
constexpr uint16_t kVorbisTag = 0x566F;

} // namespace

bool VorbisSource::Claims(FileRef& file) const {
    // The hex escape ends at `v`, which is no hex digit, so a byte of value 1 precedes the text.
    return FirstOggPacketStarts(file, "\x01vorbis");
}

std::optional<DecodedStream> VorbisSource::Open(FileRef file, std::string& why) {
    const VorbisLibrary* vorbis = Vorbis();
    if (vorbis == nullptr) {
        why = VorbisLibraryFailure();
        return std::nullopt;
    }
    auto decoder = VorbisDecoder::Open(*vorbis, std::move(file), why);
    if (!decoder) {
        return std::nullopt;
    }
    const VorbisDecoder::StreamInfo info = decoder->Info();
    DecodedStream stream;
    stream.record = DecodedRecord(info.rate, info.channels, 32, WAVE_FORMAT_IEEE_FLOAT);
    stream.frames = info.frames;
    stream.bitrate = info.bitrate;
    // Read before `decoder` is moved away below.
    stream.metadata = decoder->Metadata();
    stream.codec = "Vorbis";
    stream.tag = kVorbisTag;
    stream.decoder = std::move(decoder);
    return stream;
}

} // namespace sonabrix
