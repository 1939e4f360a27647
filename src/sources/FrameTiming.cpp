#include "sources/FrameTiming.h"

#include <algorithm>

#include "platform/Numeric.h"

namespace sonabrix {
namespace {

// The part b / whole of `of` (b <= whole), without overflow for any 64-bit sizes.
int64_t Share(int64_t of, int64_t b, int64_t whole) {
    return whole <= 0 ? 0
                      : static_cast<int64_t>(static_cast<long double>(of) * b /
                                             static_cast<long double>(whole));
}

// Frames of whole blocks; a claimed size can make more than 64 bits hold.
int64_t BlockFrames(int64_t blocks, uint32_t perBlock) {
    return SaturateCast<int64_t>(SaturatingMul(static_cast<uint64_t>(blocks), perBlock));
}

} // namespace

FrameTiming::FrameTiming(const AudioFormat& format, int64_t heldBytes, int64_t declaredBytes,
                         std::optional<uint32_t> factFrames)
    : perBlock_(format.FramesPerBlock()), blockAlign_(format.blockAlign), heldBytes_(heldBytes) {
    // 0xFFFFFFFF is a writer's mark of a count still to come; 0 frames of data likewise.
    if (factFrames == 0xFFFFFFFFu || (factFrames == 0u && heldBytes > 0)) {
        factFrames.reset();
    }
    if (perBlock_) {
        frames_ = FramesIn(heldBytes);
        // The fact chunk says how much of the last block is padding: a count that does not end
        // in the last block the file holds is wrong (libsndfile's stereo IMA ADPCM gives half the
        // frames) or belongs to more data than the file holds. Interleaved samples are counted
        // exactly.
        // A part block past the last whole one may be only a pad byte, which holds no frames.
        const int64_t whole = heldBytes / blockAlign_;
        const int64_t blocks = whole + (heldBytes % blockAlign_ != 0 ? 1 : 0);
        if (factFrames && *perBlock_ > 1 && *factFrames > BlockFrames(whole - 1, *perBlock_) &&
            *factFrames <= BlockFrames(blocks, *perBlock_)) {
            frames_ = *factFrames;
        }
    } else if (factFrames) {
        // The count is for the whole data chunk; a file cut short holds its share.
        frames_ = declaredBytes > heldBytes ? Share(*factFrames, heldBytes, declaredBytes)
                                            : int64_t{*factFrames};
    }
}

std::optional<int64_t> FrameTiming::FramesIn(int64_t bytes) const {
    if (perBlock_) {
        return bytes / blockAlign_ * *perBlock_ +
               Share(*perBlock_, bytes % blockAlign_, blockAlign_);
    }
    if (frames_) {
        return Share(*frames_, std::min(bytes, heldBytes_), heldBytes_);
    }
    return std::nullopt;
}

std::optional<int64_t> FrameTiming::BytesBefore(int64_t frame) const {
    if (perBlock_) {
        return frame / *perBlock_ * blockAlign_;
    }
    if (frames_ && *frames_ > 0) {
        return Share(heldBytes_, std::min(frame, *frames_), *frames_);
    }
    return std::nullopt;
}

} // namespace sonabrix
