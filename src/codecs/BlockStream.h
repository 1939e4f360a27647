// The stream side of the block codecs' conversions: whole blocks in, whole blocks out, as many at a
// time as both buffers hold (and for a codec that works on several at once, none until it has
// them or the stream ends), a block whose output does not fit the caller's buffer held back
// and handed out as room allows, and at the end of a stream the last, short block converted as
// well.
#pragma once

#include <cstdint>
#include <span>

#include "platform/ByteQueue.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix {

class BlockStream : public AcmConversion {
public:
    uint32_t SourceBlockBytes() const final { return sourceBlock_; }
    uint64_t SourceAtOnce() const final { return uint64_t{BlocksAtOnce()} * sourceBlock_; }
    uint64_t DestinationBound(uint64_t srcBytes) const final;
    uint64_t SourceFor(uint64_t dstBytes) const final;
    void Reset() final;
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) final;

    // False when the codec has no state to convert with: the stream then converts nothing.
    virtual bool Ready() const { return true; }

protected:
    BlockStream(uint32_t sourceBlock, uint32_t destinationBlock);

    // Converts one source block, or at the end of a stream a shorter one, into out (room for
    // one destination block); returns the bytes written.
    virtual std::size_t ConvertBlock(std::span<const uint8_t> in, std::span<uint8_t> out) = 0;
    // Converts whole source blocks into as many whole destination blocks, one after another
    // unless the codec does better.
    virtual void ConvertBlocks(std::span<const uint8_t> in, std::span<uint8_t> out);
    // The source blocks taken at once before the end of a stream: fewer are left to the next
    // call, when the caller offers them again with what follows.
    virtual std::size_t BlocksAtOnce() const { return 1; }
    // The bytes a short last block of `bytes` gives.
    virtual uint64_t ShortBlockOutput(uint64_t bytes) const = 0;
    // Forgets the codec's state between blocks.
    virtual void ResetCodec() = 0;

private:
    uint32_t sourceBlock_;
    uint32_t destinationBlock_;
    ByteQueue held_; // what is left of a converted block the caller had no room for
};

} // namespace sonabrix
