// Drivers and runs shared by the WAV writer's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FakeDrivers.h"
#include "TestSupport.h"
#include "encoders/EncWAV.h"

namespace sonabrix::test {

using Drivers = std::vector<std::shared_ptr<const AcmDriver>>;

// The tag of the fake block codec's output.
inline constexpr uint16_t kBlockTag = 0x7A7A;

// The 18-byte record of PCM.
std::vector<uint8_t> Pcm(int32_t rate, int16_t channels, int16_t bits);

// A driver converting PCM into kBlockTag records through FakeBlockCodec(srcBlock, dstBlock,
// tail). When `live` is given it counts the driver's conversions that exist.
std::shared_ptr<FakeDriver> BlockCodecDriver(uint32_t srcBlock, uint32_t dstBlock, uint32_t tail,
                                             std::shared_ptr<int> live = nullptr);

// Every source byte becomes `ratio` output bytes that are left as they are in the zero-filled
// output block: gigabytes of output in a few calls, at no cost.
class Expander final : public AcmConversion {
public:
    explicit Expander(uint32_t ratio) : ratio_(ratio) {}
    uint32_t SourceBlockBytes() const override { return 1; }
    uint64_t DestinationBound(uint64_t srcBytes) const override { return srcBytes * ratio_; }
    uint64_t SourceFor(uint64_t dstBytes) const override;
    void Reset() override {}
    Transfer Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool) override;

private:
    uint32_t ratio_;
};

// A driver converting anything through Expander(ratio), offering kBlockTag.
std::shared_ptr<FakeDriver> ExpanderDriver(uint32_t ratio);

// The chunk the writer reserves in front of the format chunk for the sizes of an RF64 file:
// JUNK, 28 zero bytes.
Chunk ReservedChunk();

// A "fact" chunk of this frame count.
Chunk FactChunk(uint32_t frames);

// The built-in drivers followed by `extra`.
Drivers BuiltInsAnd(std::shared_ptr<const AcmDriver> extra);

// Inits the writer for PCM of the given format into `path`, hands `pcm` over in chunks of
// cbPCMData bytes, the last one shorter, and ends the run; the status of every Encode, then
// DeInit's, as numbers.
std::vector<int32_t> RunWriter(EncWAV& writer, const std::string& path,
                               std::span<const uint8_t> pcm, int32_t rate, int16_t channels,
                               int16_t bits);

} // namespace sonabrix::test
