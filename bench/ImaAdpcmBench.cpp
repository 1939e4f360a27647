// Throughput of the IMA ADPCM codec: ten seconds of 44100 Hz stereo (and of 8000 Hz mono) per
// iteration, encoded with the default search (stereo also at the fast and the best quality) and
// decoded, in the standard blocks of each format. The input is music-like, as the encoder's
// search depends on the signal.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: IMA_ADPCM adpcm_ima_wav . both
#include <cstdint>

#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/ima/ImaAdpcmDriver.h"
#include "codecs/ima/ImaAdpcmFormat.h"

namespace sonabrix {
namespace {

void Run(benchmark::State& state, bool encode, uint32_t rate, uint16_t channels,
         EncoderQuality quality = EncoderQuality::Default) {
    bench::RunCodecAt(quality, state, *MakeImaAdpcmDriver(), Pcm16Record(rate, channels),
                      ImaAdpcmRecord(rate, channels, ImaStandardBlockAlign(rate, channels)),
                      bench::MusicLike(rate, channels), encode);
}

void Encode(benchmark::State& state) {
    Run(state, true, 44100, 2);
}
void EncodeFast(benchmark::State& state) {
    Run(state, true, 44100, 2, EncoderQuality::Fast);
}
void EncodeBest(benchmark::State& state) {
    Run(state, true, 44100, 2, EncoderQuality::Best);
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
BENCHMARK(EncodeFast)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeBest)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Encode8000Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode8000Mono)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
