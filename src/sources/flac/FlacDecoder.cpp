/*
 * Drives libFLAC over a file and packs its samples into little-endian interleaved bytes. Open sets
 * up the decoder and reads the metadata, which fills streamInfo_ through OnMetadata. Next then
 * runs the library until OnWrite has put a frame into decoded_, and moves those bytes to the
 * caller. The callbacks report trouble by setting members (readFailed_, shapeChanged_, damaged_),
 * which Next turns into a failure text once no decoded samples are left to give.
 */
#include "sources/flac/FlacDecoder.h"

#include <algorithm>
#include <limits>
#include <span>

#include "sources/flac/FlacMetadata.h"

namespace sonabrix {
namespace {

constexpr uint16_t kMostChannels = 8;
constexpr uint16_t kFewestBits = 4;
// Pack shifts samples in a uint32_t, which holds no more than this.
constexpr uint16_t kMostBits = 32;
// Calls of the decoder that neither decode a frame nor move through the file before it is
// taken to be stuck.
constexpr int kMostIdleSteps = 16;

// The pointer is the one Open gave to initStream. It stays valid when the unique_ptr is moved, as
// the object itself does not move.
FlacDecoder& Self(void* self) {
    return *static_cast<FlacDecoder*>(self);
}

const char* DamageText(FLAC__StreamDecoderErrorStatus status) {
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
        return "lost sync";
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
        return "a bad frame header";
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
        return "a frame CRC mismatch";
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
        return "an unparseable stream";
    default:
        return "damaged data";
    }
}

} // namespace

FlacDecoder::FlacDecoder(const FlacLibrary& flac, FileRef file)
    : flac_(flac), file_(std::move(file)) {}

// Runs before the members are destroyed, so file_ is still open while the library shuts down.
// decoder_ is null when Open failed to create one.
FlacDecoder::~FlacDecoder() {
    if (decoder_ != nullptr) {
        flac_.decoderDelete(decoder_);
    }
}

std::unique_ptr<FlacDecoder> FlacDecoder::Open(const FlacLibrary& flac, FileRef file,
                                               std::string& why) {
    auto d = std::make_unique<FlacDecoder>(flac, std::move(file));
    // Measured once, for OnLength and OnEof; the file must then go back to 0, where the decoder
    // starts reading.
    d->length_ = FileSeek(d->file_, 0, platform::FILE_END);
    d->decoder_ = flac.decoderNew();
    if (d->decoder_ == nullptr || d->length_ < 0 ||
        FileSeek(d->file_, 0, platform::FILE_BEGIN) != 0) {
        why = "the FLAC decoder could not be set up";
        return nullptr;
    }
    // libFLAC passes on only STREAMINFO unless asked for more, and accepts these requests only
    // before initStream.
    flac.respond(d->decoder_, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    flac.respond(d->decoder_, FLAC__METADATA_TYPE_PICTURE);
    flac.respond(d->decoder_, FLAC__METADATA_TYPE_CUESHEET);
    // readMetadata stops ahead of the first audio frame. A stream that delivered no STREAMINFO is
    // refused, since nothing else here sets the format.
    if (flac.initStream(d->decoder_, OnRead, OnSeek, OnTell, OnLength, OnEof, OnWrite, OnMetadata,
                        OnError, d.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !flac.readMetadata(d->decoder_) || !d->streamInfo_) {
        why = "the file holds no FLAC stream that can be read";
        return nullptr;
    }
    const StreamInfo& s = *d->streamInfo_;
    if (s.rate == 0 || s.channels == 0 || s.channels > kMostChannels || s.bits < kFewestBits ||
        s.bits > kMostBits) {
        why = "the FLAC stream's STREAMINFO states no format that can be decoded";
        return nullptr;
    }
    // Must be set before the first frame is decoded, because Pack checks frames against it and
    // sizes its output by it.
    d->info_ = s;
    return d;
}

FrameDecoder::Step FlacDecoder::Next(std::vector<uint8_t>& out) {
    int idle = 0;
    // One step may yield no frame, hence the loop. After a seek decoded_ may already hold the
    // target's samples, and the loop is then skipped.
    while (decoded_.empty() && !Ended() && !shapeChanged_) {
        const int64_t before = FilePos(file_);
        const uint64_t damagedBefore = damaged_;
        if (!flac_.processSingle(decoder_)) {
            break;
        }
        // The library reads ahead into its own buffer, so steps without file movement are normal
        // for a while. A new damage report counts as progress too; the 17th idle step in a row
        // fails.
        const bool moved = FilePos(file_) != before || damaged_ != damagedBefore;
        idle = decoded_.empty() && !moved ? idle + 1 : 0;
        if (idle > kMostIdleSteps) {
            failure_ = "the FLAC decoder stopped moving through the file";
            return Step::Failed;
        }
    }
    // Samples go out before any trouble is reported; the failure then comes from a later call.
    if (!decoded_.empty()) {
        out.insert(out.end(), decoded_.begin(), decoded_.end());
        decoded_.clear();
        return Step::Ok;
    }
    if (shapeChanged_) {
        failure_ = "a frame's channels or bits differ from the stream's";
        return Step::Failed;
    }
    // Damage does not stop the decoding: the library looks for the next good frame, and the count
    // is reported only here, at the end, as in "2 damaged parts, the first lost sync".
    if (damaged_ > 0) {
        failure_ = std::to_string(damaged_) + " damaged part" + (damaged_ == 1 ? "" : "s") +
                   ", the first " + firstDamage_;
        return Step::Failed;
    }
    if (flac_.state(decoder_) != FLAC__STREAM_DECODER_END_OF_STREAM) {
        failure_ = readFailed_ ? "the file could not be read" : "the FLAC decoder failed";
        return Step::Failed;
    }
    return Step::End;
}

bool FlacDecoder::Seek(int64_t frame) {
    decoded_.clear();
    // 0 in STREAMINFO means an unknown length, so the library alone then judges the target.
    if (info_.frames != 0 && static_cast<uint64_t>(frame) >= info_.frames) {
        failure_ = "the seek target is past the stream's end";
        return false;
    }
    // libFLAC delivers the samples from the target on through OnWrite during this call, so
    // decoded_ must not be cleared after success.
    if (flac_.seekAbsolute(decoder_, static_cast<FLAC__uint64>(frame))) {
        return true;
    }
    // A failed seek may have delivered samples as well; they must not come out as the next frame.
    decoded_.clear();
    failure_ = "the FLAC stream could not be sought";
    return false;
}

bool FlacDecoder::Ended() const {
    const auto state = flac_.state(decoder_);
    // Relies on the order of libFLAC's states, where the error states follow END_OF_STREAM.
    return state == FLAC__STREAM_DECODER_END_OF_STREAM || state >= FLAC__STREAM_DECODER_OGG_ERROR;
}

FLAC__StreamDecoderReadStatus FlacDecoder::OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                  size_t* bytes, void* self) {
    const std::size_t want = std::min<std::size_t>(*bytes, std::numeric_limits<int32_t>::max());
    const int32_t got = FileRead(Self(self).file_, std::span(buffer, want));
    if (got < 0) {
        *bytes = 0;
        // Lets Next tell a failed read from a failure of the decoder.
        Self(self).readFailed_ = true;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(got);
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                    : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus FlacDecoder::OnSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                  void* self) {
    // A larger offset would turn negative in the cast.
    if (offset > static_cast<FLAC__uint64>(std::numeric_limits<int64_t>::max())) {
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    const auto to = static_cast<int64_t>(offset);
    return FileSeek(Self(self).file_, to, platform::FILE_BEGIN) == to
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacDecoder::OnTell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                  void* self) {
    const int64_t at = FilePos(Self(self).file_);
    if (at < 0) {
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    }
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacDecoder::OnLength(const FLAC__StreamDecoder*,
                                                      FLAC__uint64* length, void* self) {
    *length = static_cast<FLAC__uint64>(Self(self).length_);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool FlacDecoder::OnEof(const FLAC__StreamDecoder*, void* self) {
    FlacDecoder& d = Self(self);
    const int64_t at = FilePos(d.file_);
    // A position that cannot be told counts as the end.
    return at < 0 || at >= d.length_;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::OnWrite(const FLAC__StreamDecoder*,
                                                    const FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[], void* self) {
    return Self(self).Pack(*frame, buffer);
}

FLAC__StreamDecoderWriteStatus FlacDecoder::Pack(const FLAC__Frame& frame,
                                                 const FLAC__int32* const buffer[]) {
    if (frame.header.channels != info_.channels || frame.header.bits_per_sample != info_.bits) {
        shapeChanged_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const unsigned width = (info_.bits + 7u) / 8u;
    // Samples narrower than their container are moved to its top bits: 20 bits take 3 bytes with a
    // shift of 4, so the value 1 is stored as 10 00 00.
    const unsigned shift = width * 8u - info_.bits;
    // 8-bit WAVE samples are unsigned.
    const uint32_t offset = width == 1 ? 0x80u : 0u;
    const std::size_t frames = frame.header.blocksize;
    const std::size_t start = decoded_.size();
    decoded_.resize(start + frames * info_.channels * width);
    uint8_t* at = decoded_.data() + start;
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < info_.channels; ++c) {
            // Unsigned arithmetic wraps as needed: at 8 bits, -128 becomes 0x00, 0 becomes 0x80
            // and 127 becomes 0xFF.
            const uint32_t v = (static_cast<uint32_t>(buffer[c][i]) << shift) + offset;
            for (unsigned b = 0; b < width; ++b) {
                *at++ = static_cast<uint8_t>(v >> (8u * b));
            }
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block,
                             void* self) {
    FlacDecoder& d = Self(self);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const auto& s = block->data.stream_info;
        // Copied, since the block belongs to the library and is not kept after the callback.
        d.streamInfo_ = StreamInfo{s.sample_rate, static_cast<uint16_t>(s.channels),
                                   static_cast<uint16_t>(s.bits_per_sample), s.total_samples};
        return;
    }
    AddFlacBlock(*block, d.metadata_);
}

void FlacDecoder::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                          void* self) {
    FlacDecoder& d = Self(self);
    // Only the first report sets the text; later ones just raise the count.
    if (d.damaged_++ == 0) {
        d.firstDamage_ = DamageText(status);
    }
}

} // namespace sonabrix
