#include "sources/mp3/MpegFrameHeader.h"

#include <array>

namespace sonabrix {
namespace {

// kbit/s by bit-rate index; index 0 is free format and 15 is forbidden.
constexpr std::array<int32_t, 15> kMpeg1Kbps = {0,   32,  40,  48,  56,  64,  80, 96,
                                                112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int32_t, 15> kMpeg2Kbps = {0,  8,  16, 24,  32,  40,  48, 56,
                                                64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int32_t, 3> kMpeg1Rates = {44100, 48000, 32000};

} // namespace

std::optional<MpegFrameHeader> ReadLayer3Header(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int versionBits = (bytes[1] >> 3) & 3;
    const int layerBits = (bytes[1] >> 1) & 3;
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    const int emphasis = bytes[3] & 3;
    // 01 is the reserved version; 01 in the layer bits is Layer III; emphasis 2 is reserved.
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || emphasis == 2) {
        return std::nullopt;
    }
    MpegFrameHeader h;
    h.version = versionBits == 3   ? MpegFrameHeader::Version::Mpeg1
                : versionBits == 2 ? MpegFrameHeader::Version::Mpeg2
                                   : MpegFrameHeader::Version::Mpeg25;
    const bool mpeg1 = h.version == MpegFrameHeader::Version::Mpeg1;
    const int rateDivisor = mpeg1 ? 1 : h.version == MpegFrameHeader::Version::Mpeg2 ? 2 : 4;
    h.rate = kMpeg1Rates[static_cast<std::size_t>(rateIndex)] / rateDivisor;
    const auto& kbps = mpeg1 ? kMpeg1Kbps : kMpeg2Kbps;
    h.bitrate = kbps[static_cast<std::size_t>(bitrateIndex)] * 1000;
    h.mono = (bytes[3] >> 6) == 3;
    const int padding = (bytes[2] >> 1) & 1;
    // 1152 samples a frame in MPEG-1, 576 in the others: bytes = samples / 8 x bit rate / rate.
    const int64_t slotsPerBit = mpeg1 ? 144 : 72;
    h.length = slotsPerBit * h.bitrate / h.rate + padding;
    return h;
}

} // namespace sonabrix
