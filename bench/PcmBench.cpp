// Throughput of the PCM converter: one second of 16-bit (or 24-bit) stereo noise per iteration
// through AcmConversion::Convert, for the copy, the integer fast paths and resampling.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

#include "codecs/pcm/PcmDriver.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kRate = 44100;

// Opens one conversion from 44100 Hz stereo at inBits to the requested format and pushes the whole
// source through it in each iteration. A refused conversion skips the benchmark before the timed
// loop.
void Convert(benchmark::State& state, uint32_t outRate, uint16_t outChannels, uint16_t outBits,
             uint16_t inBits = 16) {
    const auto conversion = PcmDriver().OpenConversion(
        MakeSampleRecord(kRate, 2, inBits), MakeSampleRecord(outRate, outChannels, outBits));
    if (!conversion) {
        state.SkipWithError("conversion refused");
        return;
    }
    // One second of source: 44100 * 2 * 2 = 176400 bytes at 16 bits, 264600 at 24.
    std::vector<uint8_t> src(kRate * 2 * (inBits / 8u));
    // The fixed seed gives the same noise in every run, so results stay comparable.
    std::mt19937 rng(1);
    for (auto& b : src) {
        b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> dst(conversion->DestinationBound(src.size()));
    for (auto _ : state) {
        // The conversion outlives the iteration, so it is reset before the source starts again at
        // byte 0.
        conversion->Reset();
        std::size_t used = 0;
        while (true) {
            const Transfer t =
                conversion->Convert(std::span(src).subspan(used), std::span(dst), true);
            used += t.consumed;
            benchmark::DoNotOptimize(dst.data());
            // Only a call that neither consumes nor produces ends the pass, so output that comes
            // after the source is used up is still collected.
            if (t.consumed == 0 && t.produced == 0) {
                break;
            }
        }
    }
    // Counts source bytes, not output, whatever the destination format.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(src.size()));
}

void Copy(benchmark::State& state) {
    Convert(state, kRate, 2, 16);
}
void SixteenToEightBits(benchmark::State& state) {
    Convert(state, kRate, 2, 8);
}
void StereoToMono(benchmark::State& state) {
    Convert(state, kRate, 1, 16);
}
void TwentyFourToSixteenBits(benchmark::State& state) {
    Convert(state, kRate, 2, 16, 24);
}
void Resample44100To48000(benchmark::State& state) {
    Convert(state, 48000, 2, 16);
}
void Resample44100To8000Mono(benchmark::State& state) {
    Convert(state, 8000, 1, 16);
}

BENCHMARK(Copy);
BENCHMARK(SixteenToEightBits);
BENCHMARK(StereoToMono);
BENCHMARK(TwentyFourToSixteenBits);
BENCHMARK(Resample44100To48000);
BENCHMARK(Resample44100To8000Mono);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
