// The four bytes that start each MPEG audio frame: version, layer, rate, bit rate, padding and
// the frame's length, as ISO 11172-3 and 13818-3 lay them out (2.5 the later extension of 2).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix {

struct MpegFrameHeader {
    enum class Version { Mpeg1, Mpeg2, Mpeg25 };
    Version version = Version::Mpeg1;
    int layer = 3;
    int32_t rate = 0;
    int32_t bitrate = 0; // bits per second
    bool mono = false;
    int64_t length = 0; // of the whole frame, header included

    // Frames of one stream keep their version, layer and rate.
    bool SameStream(const MpegFrameHeader& other) const {
        return version == other.version && layer == other.layer && rate == other.rate;
    }
};

// The header that `bytes` starts with, when it is a Layer III one whose length is known (a
// free-format frame's is not); nothing for any other bytes or fewer than four.
std::optional<MpegFrameHeader> ReadLayer3Header(std::span<const uint8_t> bytes);

} // namespace sonabrix
