// Throughput of the IMA ADPCM codec: ten seconds of 44100 Hz stereo (and of 8000 Hz mono) per
// iteration through AcmConversion::Convert, encoded with the two-path search and decoded, in the
// standard blocks of each format. Bytes processed count the 16-bit PCM side, so that bytes per
// second give seconds of audio per second for encoding and decoding alike. The input is a
// music-like mix of tones, a sweep and noise, as the encoder's search depends on the signal.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "codecs/CodecRecords.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kSeconds = 10;

std::vector<uint8_t> MusicLike(uint32_t rate, uint16_t channels) {
    std::vector<uint8_t> pcm(std::size_t{rate} * channels * 2 * kSeconds);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 1500);
    const double twoPi = 2 * std::numbers::pi;
    const std::size_t frameBytes = std::size_t{channels} * 2;
    for (std::size_t f = 0; f < pcm.size() / frameBytes; ++f) {
        const double t = static_cast<double>(f) / rate;
        const double sweep = std::sin(twoPi * (220 * t + 77 * t * t));
        const double chord = std::sin(twoPi * 261.6 * t) + 0.6 * std::sin(twoPi * 392 * t);
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = 7000 * sweep + 5000 * chord * (c == 0 ? 1.0 : 0.5) + noise(rng);
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
            pcm[f * frameBytes + c * 2] = static_cast<uint8_t>(s);
            pcm[f * frameBytes + c * 2 + 1] = static_cast<uint8_t>(s >> 8);
        }
    }
    return pcm;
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

void Run(benchmark::State& state, bool encode, uint32_t rate, uint16_t channels) {
    const auto pcmRecord = Pcm16Record(rate, channels);
    const auto imaRecord = ImaAdpcmRecord(rate, channels, ImaStandardBlockAlign(rate, channels));
    const auto encoder = MakeImaAdpcmDriver()->OpenConversion(pcmRecord, imaRecord);
    const auto decoder = MakeImaAdpcmDriver()->OpenConversion(imaRecord, pcmRecord);
    if (!encoder || !decoder) {
        state.SkipWithError("conversion refused");
        return;
    }
    const auto pcm = MusicLike(rate, channels);
    std::vector<uint8_t> encoded(encoder->DestinationBound(pcm.size()));
    encoded.resize(ConvertAll(*encoder, pcm, encoded));
    std::vector<uint8_t> decoded(decoder->DestinationBound(encoded.size()));
    for (auto _ : state) {
        if (encode) {
            benchmark::DoNotOptimize(ConvertAll(*encoder, pcm, encoded));
        } else {
            benchmark::DoNotOptimize(ConvertAll(*decoder, encoded, decoded));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pcm.size()));
}

void Encode(benchmark::State& state) {
    Run(state, true, 44100, 2);
}
void Decode(benchmark::State& state) {
    Run(state, false, 44100, 2);
}
void Encode8000Mono(benchmark::State& state) {
    Run(state, true, 8000, 1);
}
void Decode8000Mono(benchmark::State& state) {
    Run(state, false, 8000, 1);
}

BENCHMARK(Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode8000Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode8000Mono)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
