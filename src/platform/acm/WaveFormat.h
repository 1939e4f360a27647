// The audio format record: 18 fixed little-endian bytes followed by cbSize format-specific
// bytes. The struct mirrors the fixed part; records travel as byte vectors and are read and
// written field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

inline constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
inline constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

inline constexpr std::size_t kWaveFormatSize = 18;
// cbSize of WAVE_FORMAT_EXTENSIBLE: valid bits or samples per block, the speaker mask, the
// subformat GUID.
inline constexpr uint16_t kExtensibleExtra = 22;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == kWaveFormatSize);

// The bytes of a record that a "fmt " chunk of chunkSize bytes supplies: a chunk too short to
// hold cbSize whole (16 or 17 bytes) supplies none of it, so cbSize reads as zero.
constexpr uint64_t RecordBytesOfChunk(uint32_t chunkSize) {
    return chunkSize < kWaveFormatSize ? kWaveFormatSize - 2 : chunkSize;
}

// The fixed part of a record; bytes past the end of a short record read as zero.
WAVEFORMATEX ReadWaveFormat(std::span<const uint8_t> record);

// Writes the fixed part into the first 18 bytes of out.
void WriteWaveFormat(const WAVEFORMATEX& wfx, std::span<uint8_t> out);

// The record's wFormatTag, or for WAVE_FORMAT_EXTENSIBLE (cbSize >= 22 and a subformat GUID of
// the standard form) the tag its subformat names; 0 for a record shorter than 18 bytes.
uint16_t EffectiveFormatTag(std::span<const uint8_t> record);

// The tag the subformat of an extensible record's extra bytes (those after its 18 fixed ones)
// names, where it is a standard one; WAVE_FORMAT_EXTENSIBLE otherwise, or for extra bytes too
// short to hold a subformat.
uint16_t StandardSubFormat(std::span<const uint8_t> extra);

// The tag a record's samples are: EffectiveFormatTag, with the Ambisonic B-format PCM and float
// subformats counting as PCM and float; WAVE_FORMAT_EXTENSIBLE for a subformat of neither form or
// a record too short for one; 0 for a record shorter than 18 bytes.
uint16_t SubFormatTag(std::span<const uint8_t> record);

// The sample frames one block of the format holds: 1 for interleaved samples (PCM, IEEE float,
// A-law, u-law, also as EXTENSIBLE sub-formats), the samples per block of the ADPCM and GSM
// 6.10 records (GSM's 320 where its record does not say); nothing for any other format (MP3's
// frames vary in size) or a record whose block align is 0.
std::optional<uint32_t> FramesPerBlock(std::span<const uint8_t> record);

// A record of 18 + extra.size() bytes with cbSize set to extra.size().
std::vector<uint8_t> MakeWaveFormatRecord(WAVEFORMATEX wfx, std::span<const uint8_t> extra = {});

// An 18-byte record of interleaved linear samples (PCM, or IEEE float by its tag): block align
// and byte rate follow from the rate, channels and bits.
std::vector<uint8_t> MakeSampleRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                      uint16_t tag = WAVE_FORMAT_PCM);

// The same samples in a WAVE_FORMAT_EXTENSIBLE record of the standard subformat named by tag,
// all bits valid, with the speaker positions of mask.
std::vector<uint8_t> MakeExtensibleSampleRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                                uint16_t tag, uint32_t mask);

// The speaker mask of a WAVE_FORMAT_EXTENSIBLE record; 0 for any other record.
uint32_t ExtensibleChannelMask(std::span<const uint8_t> record);

// Whether mask names exactly one speaker position for each of channels.
bool MaskFitsChannels(uint32_t mask, uint16_t channels);

// Puts from's speaker mask into to, when both are extensible records of one channel count and
// the mask fits it; to is left as it was otherwise.
void CopyChannelMask(std::span<const uint8_t> from, std::span<uint8_t> to);

} // namespace sonabrix
