// A conversion whose source block is one frame and whose samples are converted one by one, with
// no state between frames (float and G.711): whole frames in and out, and at the end of a stream
// a cut last frame completed with the source's silence.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class FrameConversion : public AcmConversion {
public:
    uint32_t SourceBlockBytes() const final { return sourceFrame_; }
    uint64_t DestinationBound(uint64_t srcBytes) const final;
    uint64_t SourceFor(uint64_t dstBytes) const final;
    void Reset() final {}
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) final;

protected:
    // silence: the byte that fills the missing part of a cut last frame.
    FrameConversion(uint32_t sourceFrame, uint32_t destinationFrame, uint8_t silence);

    // Converts `frames` whole frames of src into dst; both hold at least that many.
    virtual void ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                               std::size_t frames) = 0;

private:
    uint32_t sourceFrame_;
    uint32_t destinationFrame_;
    uint8_t silence_;
    std::vector<uint8_t> padded_; // the cut last frame, completed
};

} // namespace sonabrix
