// The GSM 6.10 record and block layout of WAV files (format tag 0x31): mono, blocks of 65 bytes
// holding 320 samples as two 160-sample frames of 32.5 bytes each, the first frame's last half
// byte sharing a byte with the start of the second.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonabrix {

inline constexpr uint16_t kGsmBlockBytes = 65;
inline constexpr uint32_t kGsmSamplesPerBlock = 320;
inline constexpr uint32_t kGsmSamplesPerFrame = 160;
// The 16-bit PCM bytes of one block.
inline constexpr uint32_t kGsmPcmBlockBytes = kGsmSamplesPerBlock * 2;
// The bytes that hold the whole first frame of a block, and where the second frame is read from.
inline constexpr uint32_t kGsmFirstFrameBytes = 33;
inline constexpr uint16_t kGsmRecordExtra = 2; // cbSize: wSamplesPerBlock
inline constexpr uint32_t kGsmRecordSize = 20;

// The rates of the standard formats.
inline constexpr std::array<uint32_t, 4> kGsmRates = {8000, 11025, 22050, 44100};

// The rate of a consistent GSM 6.10 record, plain or extensible with the GSM 6.10 subformat: mono,
// a rate, 65-byte blocks of 320 samples. wBitsPerSample means nothing for GSM data and
// nAvgBytesPerSec is not checked either: ffmpeg writes 1625 whatever the rate.
std::optional<uint32_t> ReadGsmRecord(std::span<const uint8_t> record);

// The plain record of a rate: nAvgBytesPerSec rate x 65 / 320 rounded down, wBitsPerSample 0.
std::vector<uint8_t> GsmRecord(uint32_t rate);

} // namespace sonabrix
