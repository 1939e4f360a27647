// Throughput of the MPEG Layer-3 codec: ten seconds of 44100 Hz stereo per iteration, encoded
// with LAME at 128 kbit/s and decoded with libmpg123. The input is music-like, as the encoder's
// work depends on the signal: LAME spends 1.5 to 1.7 times as long on a second of it as on a second
// of the sweep and pink noise that bench/compare converts, so an encode figure here does not scale
// to those runs.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: MPEG_Layer-3_128k libmp3lame . stereo -b:a 128k
#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/mp3/Mp3Driver.h"
#include "codecs/mp3/Mp3Format.h"

namespace sonabrix {
namespace {

void Run(benchmark::State& state, bool encode) {
    bench::RunCodec(state, *MakeMp3Driver(), Pcm16Record(44100, 2), Mp3Record(44100, 2, 128),
                    bench::MusicLike(44100, 2), encode);
}

void Encode(benchmark::State& state) {
    Run(state, true);
}
void Decode(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
