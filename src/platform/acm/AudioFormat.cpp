/*
 * Translates between raw format records and AudioFormat's fields. Reading takes the fixed fields,
 * then the extra bytes, then the two values an extensible record keeps inside those bytes; writing
 * rebuilds the record and lays these two values over the extra bytes again. The sample makers
 * build a record and read it back, so every format made here passes through FromRecord.
 */
#include <algorithm>
#include <limits>
#include <stdexcept>

#include <sonabrix/AudioFormat.h>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Where an extensible record's valid bits and speaker mask lie within its extra bytes.
constexpr std::size_t kValidBitsInExtra = 0;
// The valid bits take bytes 0 and 1, the mask bytes 2 to 5.
constexpr std::size_t kChannelMaskInExtra = 2;

// An extensible tag with too few extra bytes counts as having no such fields, which keeps the
// reads and writes at these offsets in range.
bool HoldsExtensibleFields(const AudioFormat& f) {
    return f.IsExtensible() && f.extra.size() >= kExtensibleExtra;
}

} // namespace

AudioFormat AudioFormat::FromRecord(std::span<const uint8_t> record) {
    const WAVEFORMATEX w = ReadWaveFormat(record);
    AudioFormat f;
    f.tag = w.wFormatTag;
    f.sampleTag = SubFormatTag(record);
    f.rate = w.nSamplesPerSec;
    f.channels = w.nChannels;
    f.bits = w.wBitsPerSample;
    // Without extensible fields all bits of a sample count as valid; otherwise this is replaced
    // below.
    f.validBits = w.wBitsPerSample;
    f.blockAlign = w.nBlockAlign;
    f.byteRate = w.nAvgBytesPerSec;
    if (record.size() > kWaveFormatSize) {
        const auto stored = record.subspan(kWaveFormatSize);
        // With cbSize 22, a record storing 30 extra bytes keeps 22 and one storing 10 keeps 10:
        // the shorter of the two wins.
        const auto held = stored.first(std::min<std::size_t>(stored.size(), w.cbSize));
        f.extra.assign(held.begin(), held.end());
    }
    // This has to follow the copying of the extra bytes, which both the test and the reads depend
    // on.
    if (HoldsExtensibleFields(f)) {
        f.validBits = ReadLE16(f.extra, kValidBitsInExtra);
        f.channelMask = ReadLE32(f.extra, kChannelMaskInExtra);
    }
    return f;
}

AudioFormat AudioFormat::Samples(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t tag) {
    return FromRecord(MakeSampleRecord(rate, channels, bits, tag));
}

AudioFormat AudioFormat::ExtensibleSamples(uint32_t rate, uint16_t channels, uint16_t bits,
                                           uint16_t tag, uint32_t mask) {
    return FromRecord(MakeExtensibleSampleRecord(rate, channels, bits, tag, mask));
}

std::vector<uint8_t> AudioFormat::Record() const {
    // cbSize has 16 bits, so 65536 extra bytes would be written as 0 without this check.
    if (extra.size() > std::numeric_limits<uint16_t>::max()) {
        throw std::length_error("a format record holds at most 65535 extra bytes");
    }
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nAvgBytesPerSec = byteRate;
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = bits;
    w.cbSize = static_cast<uint16_t>(extra.size());
    std::vector<uint8_t> record = MakeWaveFormatRecord(w, extra);
    // The members win over what extra holds, so a changed validBits or channelMask reaches the
    // record without editing extra.
    if (HoldsExtensibleFields(*this)) {
        const auto fields = std::span<uint8_t>(record).subspan(kWaveFormatSize);
        WriteLE16(fields, kValidBitsInExtra, validBits);
        WriteLE32(fields, kChannelMaskInExtra, channelMask);
    }
    return record;
}

uint16_t AudioFormat::StandardTag() const {
    return IsExtensible() ? StandardSubFormat(extra) : tag;
}

std::optional<uint32_t> AudioFormat::FramesPerBlock() const {
    if (blockAlign == 0) {
        return std::nullopt;
    }
    constexpr uint32_t kGsmFrames = 320;
    switch (StandardTag()) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        return 1;
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_GSM610: {
        // wSamplesPerBlock, the first word of these formats' extensions.
        const uint16_t frames = extra.size() >= 2 ? ReadLE16(extra, 0) : 0;
        // A stored count of 0 is treated like an extension too short to hold one.
        if (frames != 0) {
            return frames;
        }
        return tag == WAVE_FORMAT_GSM610 ? std::optional<uint32_t>(kGsmFrames) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace sonabrix
