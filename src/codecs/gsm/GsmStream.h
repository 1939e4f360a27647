// A GSM 6.10 conversion's stream on one libgsm state: the blocks as BlockStream takes them, the
// state renewed on a reset. A stream whose state could not be made converts nothing.
#pragma once

#include "codecs/BlockStream.h"
#include "codecs/gsm/GsmHandle.h"

namespace sonabrix {

class GsmStream : public BlockStream {
public:
    // False when libgsm gave no state: the driver refuses the conversion.
    bool Ready() const final { return static_cast<bool>(handle_); }

protected:
    GsmStream(uint32_t sourceBlock, uint32_t destinationBlock)
        : BlockStream(sourceBlock, destinationBlock) {}

    gsm State() const { return handle_.get(); }
    const GsmLibrary& Library() const { return handle_.library(); }

private:
    // libgsm has no reset of its own: the filters and the long-term predictor's history start
    // afresh only in a new state.
    void ResetCodec() final { handle_.Renew(); }

    GsmHandle handle_;
};

} // namespace sonabrix
