/*
 * Moves bytes between the caller's buffers and the decoder, one decoded frame at a time. Each
 * Convert first empties held_, then asks the decoder for a frame and feeds it source only when it
 * wants more. failed_ makes later calls swallow their source, and started_ records that the
 * decoder was fed, so that Reset restarts it only when needed.
 */
#include "codecs/mp3/Mp3Decoding.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {

namespace {

constexpr uint32_t kHeaderBytes = 4;

uint32_t MonoSideInfoBytes(uint32_t rate) {
    return IsMpeg1Rate(rate) ? 17 : 9;
}

} // namespace

std::unique_ptr<Mp3Decoding> Mp3Decoding::Open(const Mp3Format& format) {
    auto decoding = std::make_unique<Mp3Decoding>(format);
    return decoding->Ready() ? std::move(decoding) : nullptr;
}

Mp3Decoding::Mp3Decoding(const Mp3Format& format)
    : shortestFrame_(kHeaderBytes + MonoSideInfoBytes(format.rate)),
      pcmFrame_(Mp3SamplesPerFrame(format.rate) * format.channels * 2u),
      decoder_(format.rate, format.channels), held_(pcmFrame_) {}

// For 44100 Hz stereo the shortest frame is 4 + 17 = 21 bytes and its PCM 1152 x 4 = 4608, so 2100
// source bytes give at most 101 x 4608 = 465408 bytes.
uint64_t Mp3Decoding::DestinationBound(uint64_t srcBytes) const {
    return SaturatingMul(srcBytes / shortestFrame_ + 1, pcmFrame_);
}

// The largest source whose bound still fits: with the same format 9216 bytes hold two frames, and
// 2 x 21 - 1 = 41 bytes is the last size below a third. Less than one frame of room still yields
// 1, never 0.
uint64_t Mp3Decoding::SourceFor(uint64_t dstBytes) const {
    const uint64_t frames = dstBytes / pcmFrame_;
    return frames == 0 ? 1 : SaturatingMul(frames, shortestFrame_) - 1;
}

void Mp3Decoding::Reset() {
    held_.Clear();
    if (started_) {
        failed_ = !decoder_.Restart();
        started_ = false;
    }
}

Transfer Mp3Decoding::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool /*end*/) {
    Transfer t;
    t.produced = held_.Read(dst);
    if (failed_) {
        t.consumed = src.size();
        return t;
    }
    // The end of the stream needs nothing more: the decoder gives every whole frame it was fed.
    while (held_.Empty() && t.produced < dst.size()) {
        // A frame with no audio bytes writes and holds nothing, so the loop simply asks for the
        // next one.
        const Mpg123Decoder::Frame frame = decoder_.Next();
        if (frame.kind == Mpg123Decoder::Frame::Kind::NeedMore) {
            const std::size_t left = src.size() - t.consumed;
            if (left == 0) {
                break;
            }
            const std::size_t piece = std::min(left, Mpg123Decoder::kFeedPiece);
            started_ = true;
            if (!decoder_.Feed(src.subspan(t.consumed, piece))) {
                failed_ = true;
                t.consumed = src.size();
                break;
            }
            t.consumed += piece;
            continue;
        }
        if (frame.kind == Mpg123Decoder::Frame::Kind::Failed) {
            failed_ = true;
            t.consumed = src.size();
            break;
        }
        const auto room = dst.subspan(t.produced);
        const std::size_t n = std::min(room.size(), frame.audio.size());
        std::copy_n(frame.audio.begin(), n, room.begin());
        t.produced += n;
        // With 1000 bytes of room, a 4608-byte frame leaves 3608 here. The loop then ends, so
        // held_ gets at most one frame's remainder, the size it was made for.
        held_.Write(frame.audio.subspan(n));
    }
    return t;
}

} // namespace sonabrix
