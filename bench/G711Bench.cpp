// Throughput of the G.711 codec: 16-bit PCM to A-law and u-law and back, ten seconds of 44100 Hz
// stereo and of 8000 Hz mono per iteration.
//
// The jobs bench/compare-codecs times beside ffmpeg's encoder:
// compare-codecs: A-law pcm_alaw alaw both
// compare-codecs: u-law pcm_mulaw mulaw|ulaw both
#include <cstdint>
#include <vector>

#include "CodecBenchKit.h"
#include "codecs/CodecRecords.h"
#include "codecs/g711/G711Driver.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Both laws store a sample in one byte, so a block is as many bytes as there are channels: 44100
// Hz stereo gives blocks of 2 bytes and 88200 bytes per second.
std::vector<uint8_t> LawRecord(uint16_t tag, uint32_t rate, uint16_t channels) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = channels;
    w.nAvgBytesPerSec = rate * channels;
    w.wBitsPerSample = 8;
    return MakeWaveFormatRecord(w);
}

void Run(benchmark::State& state, uint16_t tag, bool encode) {
    // The ranges follow the order of Args below: rate first, then channels.
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<uint16_t>(state.range(1));
    // The law record and the noise are temporaries that live until this statement ends, so the
    // spans RunCodec takes stay valid throughout the timing.
    bench::RunCodec(state, *MakeG711Driver(), Pcm16Record(rate, channels),
                    LawRecord(tag, rate, channels), bench::Noise(rate, channels), encode);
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

// Each pair is a separate run: {44100, 2} converts 1764000 bytes of PCM per iteration, {8000, 1}
// 160000.
BENCHMARK(ALawEncode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(ALawDecode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(MuLawEncode)->Args({44100, 2})->Args({8000, 1});
BENCHMARK(MuLawDecode)->Args({44100, 2})->Args({8000, 1});

} // namespace
} // namespace sonabrix

BENCHMARK_MAIN();
