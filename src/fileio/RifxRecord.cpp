#include "fileio/RifxRecord.h"

#include <algorithm>
#include <array>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

struct Field {
    std::size_t at;
    std::size_t width;
};

// wFormatTag, nChannels, nSamplesPerSec, nAvgBytesPerSec, nBlockAlign, wBitsPerSample, cbSize.
constexpr std::array kFixed{Field{0, 2},  Field{2, 2},  Field{4, 4}, Field{8, 4},
                            Field{12, 2}, Field{14, 2}, Field{16, 2}};
// Valid bits, channel mask, and the sub-format GUID's first word, the format tag: sox writes
// and reads the tag as a big-endian word and the rest of the GUID as RIFF stores it.
constexpr std::array kExtensible{Field{18, 2}, Field{20, 4}, Field{24, 2}};
// wID, fdwFlags, nBlockSize, nFramesPerBlock, nCodecDelay.
constexpr std::array kMpegLayer3{Field{18, 2}, Field{20, 4}, Field{24, 2}, Field{26, 2},
                                 Field{28, 2}};

void Swap(std::span<uint8_t> record, std::span<const Field> fields) {
    for (const Field& field : fields) {
        if (field.at + field.width <= record.size()) {
            std::reverse(record.begin() + static_cast<std::ptrdiff_t>(field.at),
                         record.begin() + static_cast<std::ptrdiff_t>(field.at + field.width));
        }
    }
}

} // namespace

void SwapRifxRecord(std::span<uint8_t> record) {
    Swap(record, kFixed);
    if (record.size() <= kWaveFormatSize) {
        return;
    }
    const uint16_t tag = ReadLE16(record, 0);
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        Swap(record, kExtensible);
    } else if (tag == WAVE_FORMAT_MPEGLAYER3) {
        Swap(record, kMpegLayer3);
    } else if (tag == WAVE_FORMAT_ADPCM || tag == WAVE_FORMAT_IMA_ADPCM ||
               tag == WAVE_FORMAT_GSM610) {
        // Every field of these extensions is a 16-bit word: samples per block, then for MS
        // ADPCM the coefficient count and the coefficient pairs.
        for (std::size_t at = kWaveFormatSize; at + 2 <= record.size(); at += 2) {
            std::swap(record[at], record[at + 1]);
        }
    }
}

} // namespace sonabrix
