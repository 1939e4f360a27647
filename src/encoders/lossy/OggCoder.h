// A codec's Ogg stream as a lossy writer drives it (OggVorbisStream, OggOpusStream): the whole
// frames waiting in a PcmFloats encoded into pages, the end, and the release of the encoder.
#pragma once

#include "encoders/lossy/PcmFloats.h"

namespace sonabrix {

class OggCoder {
public:
    virtual ~OggCoder() = default;
    // Encodes every whole frame waiting in `floats`; false once a page could not be written.
    virtual bool Write(PcmFloats& floats) = 0;
    // Encodes what the encoder holds back and hands out the last pages; false when a page could
    // not be written.
    virtual bool Finish() = 0;
    // Drops the stream and frees the encoder.
    virtual void Close() = 0;
};

} // namespace sonabrix
