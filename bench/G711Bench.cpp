// Throughput of the G.711 codec: 16-bit PCM to A-law and u-law and back, ten seconds of audio
// per iteration through AcmConversion::Convert. Bytes processed count the 16-bit PCM side, so
// that bytes per second give seconds of audio per second for encoding and decoding alike.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

#include "codecs/g711/G711Driver.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kSeconds = 10;

std::vector<uint8_t> Record(uint16_t tag, uint32_t rate, uint16_t channels, uint16_t bits) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wBitsPerSample = bits;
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

void Run(benchmark::State& state, uint16_t tag, bool encode) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<uint16_t>(state.range(1));
    const auto pcm = Record(WAVE_FORMAT_PCM, rate, channels, 16);
    const auto law = Record(tag, rate, channels, 8);
    const auto encoder = MakeG711Driver()->OpenConversion(pcm, law);
    const auto decoder = MakeG711Driver()->OpenConversion(law, pcm);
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

void ALawEncode(benchmark::State& state) {
    Run(state, WAVE_FORMAT_ALAW, true);
}
void ALawDecode(benchmark::State& state) {
    Run(state, WAVE_FORMAT_ALAW, false);
}
void MuLawEncode(benchmark::State& state) {
    Run(state, WAVE_FORMAT_MULAW, true);
}
void MuLawDecode(benchmark::State& state) {
    Run(state, WAVE_FORMAT_MULAW, false);
}

BENCHMARK(ALawEncode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(ALawDecode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(MuLawEncode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(MuLawDecode)->Args({44100, 2})->Args({8000, 1});

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
