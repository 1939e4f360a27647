// Record facts every codec driver needs: the format tag a record really carries (extensible
// records name it in their subformat), the 16-bit PCM records codecs convert to and from, and
// the sample rates the codecs of the library offer as standard formats.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {

// 8000 to 48000 Hz: the standard rates of the ADPCM and G.711 codecs.
inline constexpr std::array<uint32_t, 7> kCodecRates = {8000,  11025, 16000, 22050,
                                                        32000, 44100, 48000};
// 8000 to 96000 Hz: the standard rates of the PCM converter and of the float codec, so that every
// PCM standard format has a float twin.
inline constexpr std::array<uint32_t, 8> kPcmRates = {8000,  11025, 16000, 22050,
                                                      32000, 44100, 48000, 96000};

// The one of `rates` nearest to `rate`, the lower one of two equally near.
uint32_t NearestRate(uint32_t rate, std::span<const uint32_t> rates);

// The shape a codec suggests for a plain PCM source: the standard rate nearest to the source's,
// mono for mono and stereo otherwise. Nothing for any other source.
struct CodecShape {
    uint32_t rate;
    uint16_t channels;
};
std::optional<CodecShape> SuggestedShape(std::span<const uint8_t> source,
                                         std::span<const uint32_t> rates = kCodecRates);

// An 18-byte plain PCM record of 16 bits.
std::vector<uint8_t> Pcm16Record(uint32_t rate, uint16_t channels);

// True for a plain PCM record of 16 bits with this rate and these channels (block align and
// byte rate consistent).
bool IsPcm16(std::span<const uint8_t> record, uint32_t rate, uint16_t channels);

} // namespace sonabrix
