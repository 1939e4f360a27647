// One audio format as a value: the fields of a format record, parsed once where a record is
// read (a source's header, a codec's listing) and made into a record once where one is written.
//
//     AudioFormat f = AudioFormat::FromRecord(record);     // 18 fixed bytes, then cbSize more
//     if (f.sampleTag == 1 && f.rate != 48000) ...          // PCM, by its fields
//     std::vector<uint8_t> out = AudioFormat::Samples(48000, 2, 24).Record();
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <sonabrix/Export.h>

namespace sonabrix {

struct AudioFormat {
    // The record's own tag: 1 PCM, 3 IEEE float, 2 and 0x11 ADPCM, 0xFFFE extensible, ...
    uint16_t tag = 0;
    // What the samples are: the tag, or for an extensible record the tag its subformat names
    // (Ambisonic PCM and float count as PCM and float; 0xFFFE for a subformat of neither form).
    // Read from the record; Record() does not write it.
    uint16_t sampleTag = 0;
    uint32_t rate = 0;        // frames per second
    uint16_t channels = 0;    // samples in one frame
    uint16_t bits = 0;        // bits of each stored sample; 0 where a codec states none
    uint16_t validBits = 0;   // of those, the bits that carry the sample (extensible); else bits
    uint16_t blockAlign = 0;  // bytes of one block: one frame of interleaved samples
    uint32_t byteRate = 0;    // average bytes per second
    uint32_t channelMask = 0; // the speaker position of each channel (extensible); else 0
    // The record's bytes after its 18 fixed ones, as stored (an extensible record's valid bits,
    // mask and subformat among them; Record() writes validBits and channelMask over theirs).
    std::vector<uint8_t> extra;

    bool operator==(const AudioFormat&) const = default;

    // The format a record holds. Bytes past the end of a short record read as zero, and extra
    // holds what the record has of its cbSize bytes.
    SONABRIX_API static AudioFormat FromRecord(std::span<const uint8_t> record);

    // Interleaved linear samples, PCM or IEEE float by tag, in an 18-byte record: block align
    // and byte rate follow from rate, channels and bits.
    SONABRIX_API static AudioFormat Samples(uint32_t rate, uint16_t channels, uint16_t bits,
                                            uint16_t tag = 1);
    // The same samples as an extensible record of the standard subformat `tag`, all bits
    // valid, with the speaker positions of `mask`.
    SONABRIX_API static AudioFormat ExtensibleSamples(uint32_t rate, uint16_t channels,
                                                      uint16_t bits, uint16_t tag, uint32_t mask);

    // The record: the fixed fields, cbSize = extra.size(), then extra. Throws
    // std::length_error where extra holds more than a record's 65535 bytes.
    SONABRIX_API std::vector<uint8_t> Record() const;

    bool IsExtensible() const { return tag == 0xFFFE; }
    // The tag, or for an extensible record the tag its subformat names where that is one of the
    // standard subformats (an Ambisonic one stays 0xFFFE): the tag a reader of standard
    // subformats only sees.
    SONABRIX_API uint16_t StandardTag() const;
    // The sample frames one block holds: 1 for interleaved samples (PCM, float, A-law, u-law),
    // the samples per block of ADPCM and GSM 6.10 (GSM's 320 where its record does not say);
    // nothing for other formats (MP3's frames vary in size) or a block align of 0.
    SONABRIX_API std::optional<uint32_t> FramesPerBlock() const;
};

} // namespace sonabrix
