// Microsoft ADPCM records field by field, blocks byte by byte and 16-bit samples as bytes, for
// the driver's, decoder's and encoder's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "DriverTestKit.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::test {

using Pairs = std::vector<std::pair<int16_t, int16_t>>;

inline const Pairs kStandardPairs = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                     {240, 0}, {460, -208}, {392, -232}};

// wSamplesPerBlock, wNumCoef (the pairs' count unless given) and the pairs.
inline std::vector<uint8_t> AdpcmExtra(uint32_t samplesPerBlock, const Pairs& pairs,
                                       int numCoef = -1) {
    std::vector<uint8_t> extra = test::Le16(static_cast<int32_t>(samplesPerBlock));
    const auto count = test::Le16(numCoef < 0 ? static_cast<int32_t>(pairs.size()) : numCoef);
    extra.insert(extra.end(), count.begin(), count.end());
    for (const auto& [first, second] : pairs) {
        for (const int32_t c : {int32_t{first}, int32_t{second}}) {
            const auto b = test::Le16(c);
            extra.insert(extra.end(), b.begin(), b.end());
        }
    }
    return extra;
}

// A record with the fields as given; the byte rate is one other tools write, not the exact one.
inline std::vector<uint8_t> AdpcmRecord(uint32_t rate, uint16_t channels, uint16_t blockAlign,
                                        std::vector<uint8_t> extra, uint16_t bits = 4,
                                        uint16_t tag = WAVE_FORMAT_ADPCM) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nAvgBytesPerSec = 16000;
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = bits;
    return MakeWaveFormatRecord(w, extra);
}

// The record of a block that holds `samplesPerBlock` and these pairs.
inline std::vector<uint8_t> AdpcmRecord(uint32_t rate, uint16_t channels, uint16_t blockAlign,
                                        uint32_t samplesPerBlock,
                                        const Pairs& pairs = kStandardPairs) {
    return AdpcmRecord(rate, channels, blockAlign, AdpcmExtra(samplesPerBlock, pairs));
}

// WAVE_FORMAT_EXTENSIBLE: samples per block in the union, no speaker mask, the subformat, then
// the ADPCM fields as a plain record has them.
inline std::vector<uint8_t> ExtensibleAdpcm(uint32_t rate, uint16_t channels, uint16_t blockAlign,
                                            uint32_t samplesPerBlock, uint16_t subTag) {
    std::vector<uint8_t> extra = test::Le16(static_cast<int32_t>(samplesPerBlock));
    extra.insert(extra.end(), {0, 0, 0, 0});
    extra.insert(extra.end(),
                 {static_cast<uint8_t>(subTag), static_cast<uint8_t>(subTag >> 8), 0, 0, 0x00, 0x00,
                  0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    const auto fields = AdpcmExtra(samplesPerBlock, kStandardPairs);
    extra.insert(extra.end(), fields.begin(), fields.end());
    return AdpcmRecord(rate, channels, blockAlign, extra, 4, WAVE_FORMAT_EXTENSIBLE);
}

// Interleaved 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> S16(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (const int32_t v : values) {
        const auto b = test::Le16(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

} // namespace sonabrix::test
