// Throughput of the GSM 6.10 codec: ten seconds of 8000 Hz mono per iteration through
// AcmConversion::Convert, encoded and decoded by libgsm in 65-byte blocks. Bytes processed count
// the 16-bit PCM side, so that bytes per second give seconds of audio per second for encoding and
// decoding alike. The input is a music-like mix of tones, a sweep and noise, as the encoder's
// long-term prediction search depends on the signal.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/gsm/GsmFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kSeconds = 10;
constexpr uint32_t kRate = 8000;

std::vector<uint8_t> MusicLike() {
    std::vector<uint8_t> pcm(std::size_t{kRate} * 2 * kSeconds);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 1500);
    const double twoPi = 2 * std::numbers::pi;
    for (std::size_t f = 0; f < pcm.size() / 2; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double sweep = std::sin(twoPi * (220 * t + 77 * t * t));
        const double chord = std::sin(twoPi * 261.6 * t) + 0.6 * std::sin(twoPi * 392 * t);
        const double v = 7000 * sweep + 5000 * chord + noise(rng);
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
        pcm[f * 2] = static_cast<uint8_t>(s);
        pcm[f * 2 + 1] = static_cast<uint8_t>(s >> 8);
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

void Run(benchmark::State& state, bool encode) {
    const auto pcmRecord = Pcm16Record(kRate, 1);
    const auto gsmRecord = GsmRecord(kRate);
    const auto encoder = MakeGsmDriver()->OpenConversion(pcmRecord, gsmRecord);
    const auto decoder = MakeGsmDriver()->OpenConversion(gsmRecord, pcmRecord);
    if (!encoder || !decoder) {
        state.SkipWithError("conversion refused");
        return;
    }
    const auto pcm = MusicLike();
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

void Encode8000Mono(benchmark::State& state) {
    Run(state, true);
}
void Decode8000Mono(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(Encode8000Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode8000Mono)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
