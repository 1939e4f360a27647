// Throughput of the float codec: 16-bit PCM to 32-bit float and back, ten seconds of 44100 Hz
// stereo and of 8000 Hz mono per iteration.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: IEEE_float pcm_f32le . both
#include <cstdint>

#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/float/FloatDriver.h"
#include "codecs/float/FloatRecords.h"

namespace sonabrix {
namespace {

void Run(benchmark::State& state, bool encode) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<uint16_t>(state.range(1));
    bench::RunCodec(state, *MakeFloatDriver(), Pcm16Record(rate, channels),
                    Float32Record(rate, channels), bench::Noise(rate, channels), encode);
}

void Encode(benchmark::State& state) {
    Run(state, true);
}
void Decode(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(Encode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(Decode)->Args({44100, 2})->Args({8000, 1});

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
