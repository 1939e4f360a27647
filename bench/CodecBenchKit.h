// What the codec benchmarks share: their inputs and one timed loop. A run converts a whole
// stream through AcmConversion::Convert per iteration, encoding 16-bit PCM into a codec's
// format or decoding it back; bytes processed count the 16-bit PCM side, so that bytes per
// second give seconds of audio per second for encoding and decoding alike.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/EncoderQuality.h>

#include "platform/acm/AcmDriver.h"

namespace sonabrix::bench {

inline constexpr uint32_t kSeconds = 10;

// kSeconds of a music-like mix of tones, a sweep and noise, 16-bit: what the searching encoders
// are made for, the same every time.
std::vector<uint8_t> MusicLike(uint32_t rate, uint16_t channels);
// kSeconds of random bytes as 16-bit PCM, for codecs whose speed does not depend on the signal.
std::vector<uint8_t> Noise(uint32_t rate, uint16_t channels);

// Times encoding pcm from pcmRecord into codecRecord with the driver, or decoding its encoding
// back.
void RunCodec(benchmark::State& state, const AcmDriver& driver, std::span<const uint8_t> pcmRecord,
              std::span<const uint8_t> codecRecord, std::span<const uint8_t> pcm, bool encode,
              const StreamSettings& settings = {});
// The same with the searching encoders at the given quality.
void RunCodecAt(EncoderQuality quality, benchmark::State& state, const AcmDriver& driver,
                std::span<const uint8_t> pcmRecord, std::span<const uint8_t> codecRecord,
                std::span<const uint8_t> pcm, bool encode);

} // namespace sonabrix::bench
