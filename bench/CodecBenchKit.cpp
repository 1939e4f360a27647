/*
 * Generates repeatable PCM input and times whole-stream conversions over it. The PCM is always
 * encoded once before the timed loop, which gives decoding its source; the loop then repeats the
 * chosen direction into one preallocated buffer.
 */
#include "CodecBenchKit.h"

#include <cmath>
#include <numbers>
#include <random>

namespace sonabrix::bench {
namespace {

// Converts the whole source to the end of the stream; the bytes written to dst.
std::size_t ConvertAll(AcmConversion& conversion, std::span<const uint8_t> src,
                       std::span<uint8_t> dst) {
    // The same conversion object runs in every iteration, so each pass has to start from a fresh
    // state.
    conversion.Reset();
    std::size_t used = 0;
    std::size_t produced = 0;
    while (true) {
        const Transfer t = conversion.Convert(src.subspan(used), dst.subspan(produced), true);
        used += t.consumed;
        produced += t.produced;
        // Only a call that neither reads nor writes ends the loop. After the source is used up,
        // calls go on with an empty span, so output still held back can come out.
        if (t.consumed == 0 && t.produced == 0) {
            return produced;
        }
    }
}

} // namespace

std::vector<uint8_t> MusicLike(uint32_t rate, uint16_t channels) {
    // Widened to size_t before multiplying; 44100 Hz stereo takes 44100 * 2 * 2 * 10 = 1764000
    // bytes.
    std::vector<uint8_t> pcm(std::size_t{rate} * channels * 2 * kSeconds);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 1500);
    const double twoPi = 2 * std::numbers::pi;
    const std::size_t frameBytes = std::size_t{channels} * 2;
    for (std::size_t f = 0; f < pcm.size() / frameBytes; ++f) {
        const double t = static_cast<double>(f) / rate;
        // The frequency is the derivative of the phase, 220 + 154 * t: it rises from 220 Hz to
        // 1760 Hz over the ten seconds.
        const double sweep = std::sin(twoPi * (220 * t + 77 * t * t));
        const double chord = std::sin(twoPi * 261.6 * t) + 0.6 * std::sin(twoPi * 392 * t);
        for (std::size_t c = 0; c < channels; ++c) {
            // The tones peak at no more than 7000 + 5000 * 1.6 = 15000, which leaves over eleven
            // standard deviations of noise before the 16-bit limit. Channels after the first get
            // half the chord, so stereo sides differ.
            const double v = 7000 * sweep + 5000 * chord * (c == 0 ? 1.0 : 0.5) + noise(rng);
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
            // Low byte first, as WAV PCM stores it: -2 becomes 0xFFFE and is written as FE FF.
            pcm[f * frameBytes + c * 2] = static_cast<uint8_t>(s);
            pcm[f * frameBytes + c * 2 + 1] = static_cast<uint8_t>(s >> 8);
        }
    }
    return pcm;
}

std::vector<uint8_t> Noise(uint32_t rate, uint16_t channels) {
    std::vector<uint8_t> noise(std::size_t{rate} * channels * 2 * kSeconds);
    std::mt19937 rng(1);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(rng());
    }
    return noise;
}

void RunCodec(benchmark::State& state, const AcmDriver& driver, std::span<const uint8_t> pcmRecord,
              std::span<const uint8_t> codecRecord, std::span<const uint8_t> pcm, bool encode,
              const StreamSettings& settings) {
    const auto encoder = driver.OpenConversion(pcmRecord, codecRecord, settings);
    // The settings go to the encoder only; they affect a decoding run just through the stream it
    // is given.
    const auto decoder = driver.OpenConversion(codecRecord, pcmRecord);
    if (!encoder || !decoder) {
        state.SkipWithError("conversion refused");
        return;
    }
    std::vector<uint8_t> encoded(encoder->DestinationBound(pcm.size()));
    // DestinationBound sizes the buffer for the largest result; the decoder must see only the
    // bytes really written.
    encoded.resize(ConvertAll(*encoder, pcm, encoded));
    AcmConversion& conversion = encode ? *encoder : *decoder;
    const std::span<const uint8_t> src = encode ? pcm : std::span<const uint8_t>(encoded);
    std::vector<uint8_t> dst(conversion.DestinationBound(src.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertAll(conversion, src, dst));
        benchmark::ClobberMemory();
    }
    // Counts the PCM size in both directions, not src.size(): ten seconds of 8000 Hz mono are
    // 160000 bytes per iteration either way.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pcm.size()));
}

void RunCodecAt(EncoderQuality quality, benchmark::State& state, const AcmDriver& driver,
                std::span<const uint8_t> pcmRecord, std::span<const uint8_t> codecRecord,
                std::span<const uint8_t> pcm, bool encode) {
    // Settings other than the quality keep their defaults.
    RunCodec(state, driver, pcmRecord, codecRecord, pcm, encode, {.quality = quality});
}

} // namespace sonabrix::bench
