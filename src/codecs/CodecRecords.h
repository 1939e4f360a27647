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
// 8000 to 96000 Hz: the first standard rates of the PCM converter and of the float codec, so that
// every PCM standard format has a float twin.
inline constexpr std::array<uint32_t, 8> kPcmRates = {8000,  11025, 16000, 22050,
                                                      32000, 44100, 48000, 96000};
// The rates of the standard formats that came after those, listed after them.
inline constexpr std::array<uint32_t, 3> kHighRates = {88200, 176400, 192000};
// Every standard rate of mono and stereo PCM and float, ascending.
inline constexpr std::array<uint32_t, 11> kAllPcmRates = {8000,  11025, 16000, 22050,  32000, 44100,
                                                          48000, 88200, 96000, 176400, 192000};
// The rates of the standard multichannel formats.
inline constexpr std::array<uint32_t, 2> kSurroundRates = {44100, 48000};
// The channel counts of the standard multichannel formats: quad, 5.1 and 7.1.
inline constexpr std::array<uint16_t, 3> kSurroundChannels = {4, 6, 8};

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

// The speaker positions a file of `channels` channels without a mask is taken to have (the
// WAVEFORMATEXTENSIBLE layouts of each count; 3 channels are 2.1, as ffmpeg takes them); 0 past 8.
uint32_t StandardChannelMask(uint16_t channels);

// The record of interleaved samples of `tag` (PCM or IEEE float) and these fields: plain for mono
// and stereo PCM up to 16 bits and for mono and stereo float, otherwise WAVE_FORMAT_EXTENSIBLE
// with cbSize 22, every bit valid and `mask`, the standard one of the count when 0.
std::vector<uint8_t> SampleRecord(uint16_t tag, uint32_t rate, uint16_t channels, uint16_t bits,
                                  uint32_t mask = 0);

// An 18-byte plain PCM record of 16 bits.
std::vector<uint8_t> Pcm16Record(uint32_t rate, uint16_t channels);

// True for a plain PCM record of 16 bits with this rate and these channels (block align and
// byte rate consistent).
bool IsPcm16(std::span<const uint8_t> record, uint32_t rate, uint16_t channels);

} // namespace sonabrix
