// The MPEG Layer-3 format record (MPEGLAYER3WAVEFORMAT): the fixed part, then wID, fdwFlags,
// nBlockSize, nFramesPerBlock and nCodecDelay; and the MPEG facts that follow from a sample
// rate: the MPEG version, the samples of a frame and the bytes of a frame at a bit rate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

inline constexpr uint16_t kMp3RecordExtra = 12; // cbSize
inline constexpr uint32_t kMp3RecordSize = 30;
inline constexpr uint16_t kMpegLayer3IdMpeg = 1;        // wID
inline constexpr uint32_t kMpegLayer3PaddingOff = 2;    // fdwFlags
inline constexpr uint16_t kMpegLayer3CodecDelay = 1393; // nCodecDelay

// The sample rates of MPEG-2.5 (8000 to 12000 Hz), MPEG-2 (16000 to 24000 Hz) and MPEG-1
// (32000 to 48000 Hz), ascending.
inline constexpr std::array<uint32_t, 9> kMpegRates = {8000,  11025, 12000, 16000, 22050,
                                                       24000, 32000, 44100, 48000};

bool IsMpegRate(uint32_t rate);
// MPEG-1 at 32000 Hz and above.
bool IsMpeg1Rate(uint32_t rate);
// 1152 samples per channel for MPEG-1, 576 for MPEG-2 and 2.5.
uint32_t Mp3SamplesPerFrame(uint32_t rate);
// The bytes of a frame without its padding byte: 144 x bit rate / rate for MPEG-1, 72 x bit
// rate / rate below, rounded down; the bit rate in kbit/s.
uint32_t Mp3FrameBytes(uint32_t kbps, uint32_t rate);

// What a conversion needs of a record: its rate and channels, and for encoding the bit rate.
struct Mp3Format {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint32_t kbps = 0;
};

// The record of a constant bit rate: nBlockSize the frame size, nBlockAlign 1, wBitsPerSample 0,
// nAvgBytesPerSec the bit rate in bytes, padding off, one frame per block, LAME's codec delay.
std::vector<uint8_t> Mp3Record(uint32_t rate, uint16_t channels, uint32_t kbps);

// A record to decode from: tag 0x55 (plain, or extensible with that subformat), mono or stereo,
// an MPEG rate, and the extra bytes it announces present. Nothing else is read: the stream
// tells the decoder the rest, and other tools fill nBlockSize, nBlockAlign and nAvgBytesPerSec
// as they please, or leave the extension out. kbps is 0.
std::optional<Mp3Format> ReadMp3DecodingRecord(std::span<const uint8_t> record);

// A record to encode into: a plain MPEG Layer-3 record of cbSize 12 or more with wID 1, mono or
// stereo, an MPEG rate, and nAvgBytesPerSec a bit rate that LAME encodes at that rate.
// nBlockSize, nBlockAlign, fdwFlags and the other extension fields are not checked.
std::optional<Mp3Format> ReadMp3EncodingRecord(std::span<const uint8_t> record);

} // namespace sonabrix
