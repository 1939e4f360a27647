// A block codec for tests of the stream rules: each source block of `srcBlock` bytes becomes
// `dstBlock` bytes (the block's bytes repeated), the codec holds back `tail` bytes (0xEE) that
// only the end of the stream releases, and a partial last block is padded with zeros.
#pragma once

#include <cstdint>

#include "platform/acm/AcmDriver.h"

namespace sonabrix::test {

class FakeBlockCodec : public AcmConversion {
public:
    FakeBlockCodec(uint32_t srcBlock, uint32_t dstBlock, uint32_t tail)
        : srcBlock_(srcBlock), dstBlock_(dstBlock), tail_(tail) {}

    uint32_t SourceBlockBytes() const override { return srcBlock_; }
    uint64_t DestinationBound(uint64_t srcBytes) const override;
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override {
        tailLeft_ = tail_;
        ++resets_;
    }
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool end) override;

    int resets() const { return resets_; }

private:
    uint32_t srcBlock_;
    uint32_t dstBlock_;
    uint32_t tail_;
    uint32_t tailLeft_ = tail_;
    int resets_ = 0;
};

// The bytes FakeBlockCodec makes of `src` as one whole stream.
std::vector<uint8_t> FakeBlockEncode(std::span<const uint8_t> src, uint32_t srcBlock,
                                     uint32_t dstBlock, uint32_t tail);

} // namespace sonabrix::test
