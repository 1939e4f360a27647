// How the data bytes of a source stand to its sample frames: block by block where the format
// has a fixed number of frames in a block (PCM, G.711, ADPCM, GSM 6.10), and through the "fact"
// chunk's frame count where it has one; for a format with neither (MP3 without fact) nothing is
// known, and callers fall back on the record's byte rate.
#pragma once

#include <cstdint>
#include <optional>

#include <sonabrix/AudioFormat.h>

namespace sonabrix {

class FrameTiming {
public:
    FrameTiming() = default;
    //   format: the source's format, with its block align;
    //   heldBytes: the bytes of data the file holds; declaredBytes: what the data chunk claims;
    //   factFrames: the fact chunk's count, where the file has one.
    FrameTiming(const AudioFormat& format, int64_t heldBytes, int64_t declaredBytes,
                std::optional<uint32_t> factFrames);

    // Every frame of the data the file holds.
    std::optional<int64_t> Frames() const { return frames_; }
    // The frames in the first `bytes` of the data.
    std::optional<int64_t> FramesIn(int64_t bytes) const;
    // Where, from the start of the data, the block that holds frame `frame` starts; unaligned
    // for a format without blocks of frames.
    std::optional<int64_t> BytesBefore(int64_t frame) const;

private:
    std::optional<uint32_t> perBlock_; // frames in one block
    int64_t blockAlign_ = 0;
    int64_t heldBytes_ = 0;
    std::optional<int64_t> frames_;
};

} // namespace sonabrix
