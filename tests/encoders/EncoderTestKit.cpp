/*
 * Builds the fake drivers and expected chunks for the writer's tests and drives a whole run for
 * them. A driver here is a MakeFakeDriver object whose `conversion` function is replaced; it is
 * called when a stream is opened and returns a new conversion, or null to refuse the formats.
 * BuiltInsAnd joins such a driver to the real ones, and RunWriter then feeds a writer and gathers
 * its statuses.
 */
#include "EncoderTestKit.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "FakeBlockCodec.h"
#include "codecs/BuiltInDrivers.h"
#include "fileio/PcmFormat.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::test {
namespace {

// Counts itself up when built and down when destroyed, so the shared number is that of the
// conversions alive. A null counter turns the counting off.
class CountedBlockCodec final : public FakeBlockCodec {
public:
    CountedBlockCodec(uint32_t srcBlock, uint32_t dstBlock, uint32_t tail,
                      std::shared_ptr<int> live)
        : FakeBlockCodec(srcBlock, dstBlock, tail), live_(std::move(live)) {
        if (live_) {
            ++*live_;
        }
    }
    ~CountedBlockCodec() override {
        if (live_) {
            --*live_;
        }
    }
    // A copy would be counted down without having been counted up.
    CountedBlockCodec(const CountedBlockCodec&) = delete;
    CountedBlockCodec& operator=(const CountedBlockCodec&) = delete;

private:
    std::shared_ptr<int> live_;
};

} // namespace

std::vector<uint8_t> Pcm(int32_t rate, int16_t channels, int16_t bits) {
    const auto r = MakePCMFormat(rate, channels, bits);
    return {r.begin(), r.begin() + kWaveFormatSize};
}

std::shared_ptr<FakeDriver> BlockCodecDriver(uint32_t srcBlock, uint32_t dstBlock, uint32_t tail,
                                             std::shared_ptr<int> live) {
    auto driver = MakeFakeDriver("Fake block codec", {{kBlockTag, "Block", {}, {}}});
    driver->conversion =
        [=](std::span<const uint8_t> source,
            std::span<const uint8_t> destination) -> std::unique_ptr<AcmConversion> {
        if (ReadWaveFormat(source).wFormatTag != WAVE_FORMAT_PCM ||
            ReadWaveFormat(destination).wFormatTag != kBlockTag) {
            return nullptr;
        }
        return std::make_unique<CountedBlockCodec>(srcBlock, dstBlock, tail, live);
    };
    return driver;
}

uint64_t Expander::SourceFor(uint64_t dstBytes) const {
    // Rounds down, but asks for at least one byte so that a small destination cannot bring the
    // request to nothing: at a ratio of 1000, 500 bytes give 1.
    return std::max<uint64_t>(1, dstBytes / ratio_);
}

Transfer Expander::Convert(std::span<const uint8_t> src, std::span<uint8_t> dst, bool) {
    // Takes no more source than fits with its whole output: 5 bytes at ratio 4 into 10 bytes of
    // room take 2 and report 8. The destination is not written to.
    const std::size_t n = std::min<std::size_t>(src.size(), dst.size() / ratio_);
    return {n, n * ratio_};
}

std::shared_ptr<FakeDriver> ExpanderDriver(uint32_t ratio) {
    auto driver = MakeFakeDriver("Expander", {{kBlockTag, "Block", {}, {}}});
    driver->conversion = [ratio](std::span<const uint8_t>, std::span<const uint8_t>) {
        return std::make_unique<Expander>(ratio);
    };
    return driver;
}

Chunk FactChunk(uint32_t frames) {
    std::vector<uint8_t> count(4);
    WriteLE32(count, 0, frames);
    return {"fact", count, std::nullopt, true};
}

Chunk ReservedChunk() {
    return {"JUNK", std::vector<uint8_t>(28), std::nullopt, true};
}

Drivers BuiltInsAnd(std::shared_ptr<const AcmDriver> extra) {
    Drivers drivers = MakeBuiltInDrivers();
    drivers.push_back(std::move(extra));
    return drivers;
}

std::vector<int32_t> RunWriter(EncWAV& writer, const std::string& path,
                               std::span<const uint8_t> pcm, int32_t rate, int16_t channels,
                               int16_t bits) {
    int32_t chunk = 0;
    std::vector<int32_t> statuses;
    const int32_t init = Number(writer.Init(path, rate, channels, bits, chunk));
    // Without a run there is nothing to encode or end. The failure is recorded here, as the empty
    // list alone may not fail the caller's comparison.
    if (init != 0) {
        ADD_FAILURE() << "Init returned " << init;
        return statuses;
    }
    EXPECT_EQ(chunk, 8000);
    // A failed Encode does not stop the loop, so the list shows what the later calls and DeInit
    // answer. Empty input leads straight to DeInit.
    for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(chunk)) {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(chunk), pcm.size() - at);
        statuses.push_back(Number(writer.Encode(pcm.subspan(at, n))));
    }
    statuses.push_back(Number(writer.DeInit()));
    return statuses;
}

} // namespace sonabrix::test
