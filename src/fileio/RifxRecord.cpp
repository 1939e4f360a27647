#include "fileio/RifxRecord.h"

#include <algorithm>
#include <array>
#include <vector>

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
// Valid bits and channel mask.
constexpr std::array kExtensible{Field{18, 2}, Field{20, 4}};
// The sub-format GUID is stored in one of two forms: sox writes (and reads) its first word, the
// format tag, as a big-endian word and the rest as RIFF stores it; libsndfile stores its three
// numbers big-endian, as every other field of the form.
constexpr std::array kSoxGuid{Field{24, 2}};
constexpr std::array kBigEndianGuid{Field{24, 4}, Field{28, 2}, Field{30, 2}};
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
        // The form in which the GUID is one of the known sub-formats; sox's when neither is.
        std::vector<uint8_t> bigEndian(record.begin(), record.end());
        Swap(bigEndian, kBigEndianGuid);
        if (SubFormatTag(bigEndian) != WAVE_FORMAT_EXTENSIBLE) {
            std::ranges::copy(bigEndian, record.begin());
        } else {
            Swap(record, kSoxGuid);
        }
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
