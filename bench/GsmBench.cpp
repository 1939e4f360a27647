// Throughput of the GSM 6.10 codec: ten seconds of 8000 Hz mono per iteration, encoded and
// decoded by libgsm in 65-byte blocks. The input is music-like, as the encoder's long-term
// prediction search depends on the signal.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: GSM_6.10 libgsm_ms . mono
#include <cstdint>

#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmDriver.h"
#include "codecs/gsm/GsmFormat.h"

namespace sonabrix {
namespace {

constexpr uint32_t kRate = 8000;

void Run(benchmark::State& state, bool encode) {
    bench::RunCodec(state, *MakeGsmDriver(), Pcm16Record(kRate, 1), GsmRecord(kRate),
                    bench::MusicLike(kRate, 1), encode);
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
