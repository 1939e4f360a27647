/*
 * Checks and builds the format records of GSM 6.10 data, holding both to mono and 65-byte blocks
 * of 320 samples.
 */
#include "codecs/gsm/GsmFormat.h"

#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The extension starts right after WAVEFORMATEX, and both the GSM and the extensible layout put
// the samples per block in its first two bytes.
constexpr std::size_t kSamplesPerBlockAt = kWaveFormatSize;

} // namespace

std::optional<uint32_t> ReadGsmRecord(std::span<const uint8_t> record) {
    if (EffectiveFormatTag(record) != WAVE_FORMAT_GSM610) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const uint16_t extra =
        w.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? kExtensibleExtra : kGsmRecordExtra;
    // Both the announced and the actual length must cover the extension, since the samples per
    // block are read from it below.
    if (w.cbSize < extra || record.size() < kWaveFormatSize + extra) {
        return std::nullopt;
    }
    if (w.nChannels != 1 || w.nSamplesPerSec == 0 || w.nBlockAlign != kGsmBlockBytes ||
        ReadLE16(record, kSamplesPerBlockAt) != kGsmSamplesPerBlock) {
        return std::nullopt;
    }
    return w.nSamplesPerSec;
}

std::vector<uint8_t> GsmRecord(uint32_t rate) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_GSM610;
    w.nChannels = 1;
    w.nSamplesPerSec = rate;
    // At 8000 Hz this is 8000 x 65 / 320 = 1625; multiplying first, in 64 bits, avoids early
    // rounding and wrapping.
    w.nAvgBytesPerSec =
        SaturateCast<uint32_t>(uint64_t{rate} * kGsmBlockBytes / kGsmSamplesPerBlock);
    w.nBlockAlign = kGsmBlockBytes;
    w.wBitsPerSample = 0;
    std::array<uint8_t, kGsmRecordExtra> extra{};
    WriteLE16(extra, 0, static_cast<uint16_t>(kGsmSamplesPerBlock));
    return MakeWaveFormatRecord(w, extra);
}

} // namespace sonabrix
