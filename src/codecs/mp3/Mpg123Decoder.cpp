/*
 * Wraps one libmpg123 handle that is fed from memory and decodes a frame per call. The constructor
 * creates and configures the handle; Next then yields audio, asks for more or fails, and Feed
 * supplies bytes when asked. A null handle_ stands for every lasting failure: Next then reports
 * Failed, and Feed and Restart return false.
 */
#include "codecs/mp3/Mpg123Decoder.h"

#include "codecs/mp3/Mp3Format.h"
#include "codecs/mp3/Mpg123Library.h"

namespace sonabrix {
namespace {

// Buffers kept for the feed: a frame is never longer than one, and the decoder is fed only when
// it has used what it holds.
constexpr long kFeedPool = 4;

} // namespace

// The handle must be freed through the same loaded library that made it, so the deleter carries
// the table's pointer.
void Mpg123Decoder::Deleter::operator()(mpg123_handle_struct* handle) const {
    library->destroy(handle);
}

Mpg123Decoder::Mpg123Decoder(uint32_t rate, uint16_t channels)
    : rate_(rate), channels_(channels), library_(Mpg123()) {
    if (library_ == nullptr) {
        return;
    }
    int error = MPG123_OK;
    handle_ = std::unique_ptr<mpg123_handle_struct, Deleter>(library_->create(nullptr, &error),
                                                             Deleter{library_});
    // A handle that is only partly configured is dropped, so one that remains is open for feeding.
    if (handle_ && !Configure()) {
        handle_.reset();
    }
}

bool Mpg123Decoder::Configure() {
    const Mpg123Library& l = *library_;
    mpg123_handle* h = handle_.get();
    // libmpg123 mixes or doubles channels itself, so a stereo stream under a mono record still
    // comes out as mono.
    const long channelFlag = channels_ == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO;
    // No MPG123_AUTO_RESAMPLE: a stream at another rate keeps its rate and is not given out.
    const long flags = MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_ENDIAN | channelFlag;
    // GAPLESS cuts the encoder delay and padding that the stream states. FORCE_ENDIAN without the
    // big-endian flag gives little-endian samples. A resync limit of -1 lets the search for the
    // next frame header pass junk of any length.
    if (l.param(h, MPG123_FLAGS, flags, 0) != MPG123_OK ||
        l.param(h, MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK ||
        l.param(h, MPG123_FEEDPOOL, kFeedPool, 0) != MPG123_OK ||
        l.param(h, MPG123_FEEDBUFFER, static_cast<long>(kFeedPiece), 0) != MPG123_OK ||
        l.formatNone(h) != MPG123_OK) {
        return false;
    }
    const int layout = channels_ == 1 ? MPG123_MONO : MPG123_STEREO;
    // formatNone has cleared the accepted formats, so 16-bit output in the record's layout is now
    // allowed at each MPEG rate. OutputIsTheRecords later picks out the record's own rate.
    for (const uint32_t rate : kMpegRates) {
        if (l.format(h, rate, layout, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            return false;
        }
    }
    return l.openFeed(h) == MPG123_OK;
}

bool Mpg123Decoder::Restart() {
    if (!handle_) {
        return false;
    }
    // Closing ends the stream but keeps the handle with its parameters and formats, so Configure
    // need not run again.
    library_->close(handle_.get());
    if (library_->openFeed(handle_.get()) != MPG123_OK) {
        handle_.reset();
        return false;
    }
    return true;
}

bool Mpg123Decoder::Feed(std::span<const uint8_t> bytes) {
    return handle_ && library_->feed(handle_.get(), bytes.data(), bytes.size()) == MPG123_OK;
}

bool Mpg123Decoder::OutputIsTheRecords() const {
    const Mpg123Library& l = *library_;
    mpg123_handle* h = handle_.get();
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_frameinfo info{};
    return l.getFormat(h, &rate, &channels, &encoding, 0) == MPG123_OK &&
           rate == static_cast<long>(rate_) && channels == channels_ &&
           encoding == MPG123_ENC_SIGNED_16 && l.info(h, &info) == MPG123_OK && info.layer == 3;
}

Mpg123Decoder::Frame Mpg123Decoder::Next() {
    if (!handle_) {
        return {Frame::Kind::Failed, {}};
    }
    mpg123_handle* h = handle_.get();
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = library_->decodeFrame(h, &number, &audio, &bytes);
        // Announces a format and carries no audio; the next call goes on with the stream.
        if (result == MPG123_NEW_FORMAT) {
            continue;
        }
        if (result == MPG123_OK) {
            // A frame in another format is reported as audio of no bytes rather than as a failure,
            // so decoding goes on and later frames that match are given out.
            if (!OutputIsTheRecords() || audio == nullptr) {
                return {Frame::Kind::Audio, {}};
            }
            // The span points into the decoder's own buffer, so it must be used before the next
            // call to Next.
            return {Frame::Kind::Audio, std::span<const uint8_t>(audio, bytes)};
        }
        // In feed mode the end of what was fed reads as done, too.
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) {
            return {Frame::Kind::NeedMore, {}};
        }
        return {Frame::Kind::Failed, {}};
    }
}

} // namespace sonabrix
