// A codec's Ogg stream as a lossy writer drives it (OggVorbisStream, OggOpusStream): the whole
// frames waiting in a PcmFloats encoded into pages, the end, and the release of the encoder.
#pragma once

#include "encoders/lossy/PcmFloats.h"

namespace sonabrix {

class OggCoder {
public:
    virtual ~OggCoder() = default;
    // Encodes the frames waiting in `floats` in blocks of a fixed size, leaving the rest for
    // later: where the blocks begin does not hang on how the PCM was cut, so neither do the
    // bytes. False once a page could not be written.
    virtual bool Write(PcmFloats& floats) = 0;
    // Encodes every whole frame left and what the encoder holds back, and hands out the last
    // pages; false when a page could not be written.
    virtual bool Finish(PcmFloats& floats) = 0;
    // Drops the stream and frees the encoder.
    virtual void Close() = 0;
};

} // namespace sonabrix
