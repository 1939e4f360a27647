// Records, sample buffers and a stream-like driver loop for the PCM converter's tests.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/Bytes.h"
#include "platform/acm/AcmDriver.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::test {

// A plain PCM record; blockAlign 0 means the consistent one.
inline std::vector<uint8_t> PcmRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                      uint16_t tag = WAVE_FORMAT_PCM, uint16_t blockAlign = 0) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nBlockAlign = blockAlign != 0 ? blockAlign : static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wBitsPerSample = bits;
    return MakeWaveFormatRecord(w);
}

// A WAVE_FORMAT_EXTENSIBLE record whose subformat GUID starts with subTag.
inline std::vector<uint8_t> ExtensibleRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                             uint16_t validBits, uint32_t mask,
                                             uint16_t subTag = WAVE_FORMAT_PCM) {
    std::vector<uint8_t> extra = {0, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                  0, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    WriteLE16(extra, 0, validBits);
    WriteLE32(extra, 2, mask);
    WriteLE16(extra, 6, subTag);
    auto record = PcmRecord(rate, channels, bits, WAVE_FORMAT_EXTENSIBLE);
    return MakeWaveFormatRecord(ReadWaveFormat(record), extra);
}

// A WAVE_FORMAT_EXTENSIBLE record of the Ambisonic B-format subformat of subTag (PCM or float),
// every bit valid and no speaker mask.
inline std::vector<uint8_t> AmbisonicRecord(uint32_t rate, uint16_t channels, uint16_t bits,
                                            uint16_t subTag) {
    auto record = ExtensibleRecord(rate, channels, bits, bits, 0, subTag);
    const uint8_t suffix[] = {0x21, 0x07, 0xD3, 0x11, 0x86, 0x44,
                              0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};
    std::copy(std::begin(suffix), std::end(suffix), record.begin() + 28);
    return record;
}

// Little-endian samples of `bits`; 8-bit values are the stored unsigned bytes.
inline std::vector<uint8_t> Samples(uint16_t bits, std::initializer_list<int64_t> values) {
    std::vector<uint8_t> out;
    for (const int64_t v : values) {
        const auto u = static_cast<uint64_t>(v);
        for (unsigned b = 0; b < bits / 8u; ++b) {
            out.push_back(static_cast<uint8_t>(u >> (8 * b)));
        }
    }
    return out;
}

inline std::vector<int16_t> ToInt16(std::span<const uint8_t> bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(ReadLE16(bytes, i * 2));
    }
    return out;
}

// Drives a conversion as a stream does: source in whole-block pieces of at most srcPiece
// bytes (a block more each time the codec waits for more), unconsumed bytes offered again, then
// the rest with end until a call moves nothing.
inline std::vector<uint8_t> ConvertAll(AcmConversion& conversion, std::span<const uint8_t> src,
                                       std::size_t dstPiece, std::size_t srcPiece = 1 << 20) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(dstPiece);
    const std::size_t block = conversion.SourceBlockBytes();
    std::size_t piece = std::max(block, srcPiece / block * block);
    std::size_t pos = 0;
    while (src.size() - pos > piece) {
        const Transfer t = conversion.Convert(src.subspan(pos, piece), buffer, false);
        if (t.consumed == 0 && t.produced == 0) {
            // The codec waits for more, as a writer offers what is left with what follows.
            piece += block;
            continue;
        }
        pos += t.consumed;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(t.produced));
    }
    for (int guard = 0; guard < 10000000; ++guard) {
        const Transfer t = conversion.Convert(src.subspan(pos), buffer, true);
        EXPECT_LE(t.produced, buffer.size());
        pos += t.consumed;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(t.produced));
        if (t.consumed == 0 && t.produced == 0) {
            EXPECT_EQ(pos, src.size());
            return out;
        }
    }
    ADD_FAILURE() << "never drained";
    return out;
}

} // namespace sonabrix::test
