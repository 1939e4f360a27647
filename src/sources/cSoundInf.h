// The facts of an audio source: rate, channels, bits, bit rate, position and duration.
#pragma once

#include <cstdint>

namespace sonabrix {

class StrmTags;

class cSoundInf {
public:
    virtual ~cSoundInf() = default;

    virtual StrmTags& Tags() = 0;
    // PCM made from this source must be 16-bit.
    virtual bool Force16Bit() const = 0;
    virtual int32_t samplerate() const = 0;
    virtual int16_t channels() const = 0;
    virtual int16_t bitspersample() const = 0;
    virtual int32_t Bitrate() const = 0;  // bits per second
    virtual int32_t position() const = 0; // milliseconds of audio before the read position
    virtual int32_t Duration() const = 0; // milliseconds of audio in the file
    // Sample frames of audio before the read position.
    virtual int64_t FramePosition() const = 0;
    // Sample frames in the file: of the data it holds for sample formats, of its fact chunk or
    // its blocks for block codecs; -1 when nothing tells.
    virtual int64_t Frames() const { return -1; }
};

} // namespace sonabrix
