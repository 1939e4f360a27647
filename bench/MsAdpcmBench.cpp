// Throughput of the Microsoft ADPCM codec: ten seconds of 44100 Hz stereo, and of 8000 Hz mono,
// per iteration, encoded with the pair trials and the trellis of the default quality (stereo also
// at the fast and the best quality), and decoded, in the standard blocks (2048 and 256 bytes). The
// input is music-like.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: MS_ADPCM adpcm_ms . both
#include <cstdint>

#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/msadpcm/MsAdpcmDriver.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"

namespace sonabrix {
namespace {

void Run(benchmark::State& state, uint32_t rate, uint16_t channels, bool encode,
         EncoderQuality quality = EncoderQuality::Default) {
    bench::RunCodecAt(quality, state, *MakeMsAdpcmDriver(), Pcm16Record(rate, channels),
                      msadpcm::StandardMsAdpcmRecord(rate, channels),
                      bench::MusicLike(rate, channels), encode);
}

void Encode(benchmark::State& state) {
    Run(state, 44100, 2, true);
}
void EncodeFast(benchmark::State& state) {
    Run(state, 44100, 2, true, EncoderQuality::Fast);
}
void EncodeBest(benchmark::State& state) {
    Run(state, 44100, 2, true, EncoderQuality::Best);
}
void Decode(benchmark::State& state) {
    Run(state, 44100, 2, false);
}
void Encode8000Mono(benchmark::State& state) {
    Run(state, 8000, 1, true);
}
void Decode8000Mono(benchmark::State& state) {
    Run(state, 8000, 1, false);
}

BENCHMARK(Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeFast)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeBest)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode8000Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode8000Mono)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
