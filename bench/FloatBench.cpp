// Throughput of the float codec: 16-bit PCM to 32-bit float and back, ten seconds of audio per
// iteration through AcmConversion::Convert. Bytes processed count the 16-bit PCM side, so that
// bytes per second give seconds of audio per second for encoding and decoding alike.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

#include "codecs/float/FloatDriver.h"
#include "codecs/float/FloatRecords.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kSeconds = 10;

std::vector<uint8_t> Pcm16(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * 2);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wBitsPerSample = 16;
    return MakeWaveFormatRecord(w);
}

// Converts the whole source to the end of the stream; the bytes written to dst.
std::size_t ConvertAll(AcmConversion& conversion, std::span<const uint8_t> src,
                       std::span<uint8_t> dst) {
    conversion.Reset();
    std::size_t used = 0;
    std::size_t produced = 0;
    while (true) {
        const Transfer t = conversion.Convert(src.subspan(used), dst.subspan(produced), true);
        used += t.consumed;
        produced += t.produced;
        if (t.consumed == 0 && t.produced == 0) {
            return produced;
        }
    }
}

void Run(benchmark::State& state, bool encode) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<uint16_t>(state.range(1));
    const auto pcm = Pcm16(rate, channels);
    const auto floats = Float32Record(rate, channels);
    const auto encoder = MakeFloatDriver()->OpenConversion(pcm, floats);
    const auto decoder = MakeFloatDriver()->OpenConversion(floats, pcm);
    if (!encoder || !decoder) {
        state.SkipWithError("conversion refused");
        return;
    }
    std::vector<uint8_t> noise(std::size_t{rate} * channels * 2 * kSeconds);
    std::mt19937 rng(1);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> encoded(encoder->DestinationBound(noise.size()));
    encoded.resize(ConvertAll(*encoder, noise, encoded));
    AcmConversion& conversion = encode ? *encoder : *decoder;
    const std::vector<uint8_t>& src = encode ? noise : encoded;
    std::vector<uint8_t> dst(conversion.DestinationBound(src.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertAll(conversion, src, dst));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(noise.size()));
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
