/*
 * Feeds PCM to LAME in groups of up to kFramesAtOnce frames and passes on the bytes it gives.
 * Convert empties held_ first, then encodes while there is both source and room, and flushes once
 * when the end is announced and the source is used up. LAME writes straight into the caller's
 * buffer when that is large enough for the worst case, else into held_. flushed_ and failed_ both
 * close the stream until Reset.
 */
#include "codecs/mp3/Mp3Encoding.h"

#include <algorithm>
#include <limits>

#include "platform/Numeric.h"

namespace sonabrix {

namespace {

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
// LAME's encoder delay, and the least it adds at the end.
constexpr uint64_t kLameDelay = 576;

} // namespace

std::unique_ptr<Mp3Encoding> Mp3Encoding::Open(const Mp3Format& format) {
    auto encoding = std::make_unique<Mp3Encoding>(format);
    return encoding->Ready() ? std::move(encoding) : nullptr;
}

Mp3Encoding::Mp3Encoding(const Mp3Format& format)
    : format_(format), frameBytes_(format.channels * 2u),
      mp3FrameMax_(Mp3FrameBytes(format.kbps, format.rate) + 1), encoder_(format),
      samples_(kFramesAtOnce * format.channels), cutFrame_(frameBytes_),
      held_(LameEncoder::OutputRoom(kFramesAtOnce)) {}

// A cut last frame counts as a whole one. For 128 kbit/s at 44100 Hz stereo, 4608 bytes are 1152
// frames: (1152 + 576) / 1152 + 2 = 3 MPEG frames of at most 418 bytes, 1254 in all.
uint64_t Mp3Encoding::DestinationBound(uint64_t srcBytes) const {
    const uint64_t frames = srcBytes / frameBytes_ + (srcBytes % frameBytes_ != 0);
    // The min keeps the sum with the delay from wrapping around for a huge source.
    const uint64_t mp3Frames =
        (std::min(frames, kMax64 - kLameDelay) + kLameDelay) / Mp3SamplesPerFrame(format_.rate) + 2;
    return SaturatingMul(mp3Frames, mp3FrameMax_);
}

// Inverts DestinationBound: 1254 bytes hold 3 frames of 418, so 2 x 1152 - 576 - 1 = 1727 PCM
// frames fit, and one more would raise the bound to 4 MPEG frames.
uint64_t Mp3Encoding::SourceFor(uint64_t dstBytes) const {
    // The most frames whose bound fits: (frames + 576) / spf + 2 <= dstBytes / largest frame.
    const uint64_t mp3Frames = dstBytes / mp3FrameMax_;
    const uint64_t spf = Mp3SamplesPerFrame(format_.rate);
    // Also keeps the subtraction below from wrapping at 0. One PCM frame is the least answer,
    // although its bound does not fit; Convert holds what has no room.
    if (mp3Frames < 2) {
        return frameBytes_;
    }
    const uint64_t samples = SaturatingMul(mp3Frames - 1, spf);
    if (samples <= kLameDelay + 1) {
        return frameBytes_;
    }
    return std::min(samples - kLameDelay - 1, kMax64 / frameBytes_) * frameBytes_;
}

void Mp3Encoding::Reset() {
    held_.Clear();
    flushed_ = false;
    // An encoder that has taken nothing is still fresh and is not restarted. After a failed
    // restart failed_ stays set, and later Resets do not try again because started_ is false.
    if (started_) {
        failed_ = !encoder_.Restart();
        started_ = false;
    }
}

int Mp3Encoding::EncodeFrames(std::span<const uint8_t> pcm, std::size_t frames,
                              std::span<uint8_t> out) {
    const std::size_t count = frames * format_.channels;
    // The range is checked once for the whole run, not per sample, so that the loop vectorises.
    if (pcm.size() < 2 * count) {
        return -1;
    }
    const auto bytes = pcm.first(2 * count);
    const auto samples = std::span(samples_).first(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Little-endian bytes whatever the host's order: 0x34 0x12 becomes 0x1234, and 0x00 0x80
        // becomes -32768.
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return encoder_.Encode(samples, out);
}

Transfer Mp3Encoding::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) {
    Transfer t;
    t.produced = held_.Read(dst);
    if (failed_ || flushed_) {
        // Nothing more goes into a stream that failed or ended.
        t.consumed = src.size();
        return t;
    }
    while (held_.Empty() && t.produced < dst.size()) {
        const std::size_t left = src.size() - t.consumed;
        const auto room = dst.subspan(t.produced);
        std::span<uint8_t> out;
        int written = 0;
        // Without end, a partial frame stays unconsumed for the caller to offer again; with end it
        // is taken as it is.
        if (left >= frameBytes_ || (end && left > 0)) {
            std::size_t frames = std::min<std::size_t>(left / frameBytes_, kFramesAtOnce);
            auto pcm = src.subspan(t.consumed, frames * frameBytes_);
            std::size_t taken = pcm.size();
            if (frames == 0) {
                // Three left bytes of a 4-byte stereo frame are followed by one zero. The fill
                // also overwrites what an earlier stream left in the buffer.
                std::fill(std::copy(src.begin() + static_cast<std::ptrdiff_t>(t.consumed),
                                    src.end(), cutFrame_.begin()),
                          cutFrame_.end(), uint8_t{0});
                pcm = cutFrame_;
                frames = 1;
                taken = left;
            }
            // The room is judged by the worst case before the call, since how much LAME will write
            // is not known yet.
            out = room.size() >= LameEncoder::OutputRoom(frames) ? room : held_.Space();
            written = EncodeFrames(pcm, frames, out);
            t.consumed += taken;
            started_ = true;
        } else if (end) {
            out = room.size() >= LameEncoder::kFlushRoom ? room : held_.Space();
            written = encoder_.Flush(out);
            flushed_ = true;
            started_ = true;
        } else {
            break;
        }
        if (written < 0) {
            failed_ = true;
            t.consumed = src.size();
            break;
        }
        const auto bytes = static_cast<std::size_t>(written);
        // The start address tells which buffer LAME wrote to. Bytes in held_ are committed first,
        // then as many as fit are handed out at once.
        if (out.data() == room.data()) {
            t.produced += bytes;
        } else {
            held_.Commit(bytes);
            t.produced += held_.Read(room);
        }
        // With end set and no source left, another turn would flush a second time.
        if (flushed_) {
            break;
        }
    }
    return t;
}

} // namespace sonabrix
