#include <gtest/gtest.h>
#include <stdexcept>

#include <sonabrix/AudioFormat.h>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

std::vector<uint8_t> ExtraOf(const std::vector<uint8_t>& record) {
    return {record.begin() + kWaveFormatSize, record.end()};
}

// Every kind of record reads into its fields and writes back to the same bytes.
TEST(AudioFormat, ReadsEveryRecordKindAndWritesItBackUnchanged) {
    std::vector<uint8_t> ima = MakeWaveFormatRecord(
        {WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 1024, 4, 0}, std::vector<uint8_t>{0xF9, 0x03});
    std::vector<uint8_t> ambisonic = MakeExtensibleSampleRecord(48000, 4, 24, WAVE_FORMAT_PCM, 0);
    // Ambisonic B-format PCM: the standard GUID's tail replaced by the B-format one.
    const std::vector<uint8_t> tail = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                       0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};
    std::ranges::copy(tail, ambisonic.begin() + 26);
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        AudioFormat expected;
    } cases[] = {
        {"pcm", MakeSampleRecord(44100, 2, 16), {1, 1, 44100, 2, 16, 16, 4, 176400, 0, {}}},
        {"float",
         MakeSampleRecord(8000, 1, 32, WAVE_FORMAT_IEEE_FLOAT),
         {3, 3, 8000, 1, 32, 32, 4, 32000, 0, {}}},
        {"ima", ima, {0x11, 0x11, 22050, 2, 4, 4, 1024, 22311, 0, {0xF9, 0x03}}},
        {"extensible",
         MakeExtensibleSampleRecord(96000, 6, 24, WAVE_FORMAT_PCM, 0x3F),
         {0xFFFE, 1, 96000, 6, 24, 24, 18, 1728000, 0x3F,
          ExtraOf(MakeExtensibleSampleRecord(96000, 6, 24, 1, 0x3F))}},
        {"ambisonic", ambisonic, {0xFFFE, 1, 48000, 4, 24, 24, 12, 576000, 0, ExtraOf(ambisonic)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFormat f = AudioFormat::FromRecord(c.record);
        EXPECT_EQ(f, c.expected);
        EXPECT_EQ(f.Record(), c.record);
    }
    EXPECT_EQ(AudioFormat::Samples(44100, 2, 16).Record(), MakeSampleRecord(44100, 2, 16));
}

// A record cut short reads as zeros past its end (one too short for its tag names no samples) and
// keeps what it has of its extra bytes; a changed field of an extensible record lands in its place
// in the extra bytes.
TEST(AudioFormat, ShortRecordsAndChangedExtensibleFields) {
    std::vector<uint8_t> cut = MakeExtensibleSampleRecord(48000, 2, 24, WAVE_FORMAT_PCM, 3);
    cut.resize(30);
    const AudioFormat f = AudioFormat::FromRecord(cut);
    EXPECT_EQ(f.extra.size(), 12u);
    EXPECT_EQ(f.sampleTag, WAVE_FORMAT_EXTENSIBLE); // no whole subformat to name one
    EXPECT_EQ(f.channelMask, 0u);
    EXPECT_EQ(AudioFormat::FromRecord(std::vector<uint8_t>{1, 0, 2}),
              (AudioFormat{1, 0, 0, 2, 0, 0, 0, 0, 0, {}}));

    AudioFormat wide = AudioFormat::FromRecord(MakeExtensibleSampleRecord(48000, 2, 32, 1, 3));
    wide.validBits = 20;
    wide.channelMask = 0x600;
    const AudioFormat back = AudioFormat::FromRecord(wide.Record());
    EXPECT_EQ(back.validBits, 20);
    EXPECT_EQ(back.channelMask, 0x600u);

    AudioFormat huge = AudioFormat::Samples(8000, 1, 8);
    huge.extra.resize(65536);
    EXPECT_THROW(huge.Record(), std::length_error);
}

// The tag a reader of standard subformats sees and the frames of a block, read off the value,
// agree with what the record says, for each kind of record.
TEST(AudioFormat, StandardTagAndBlockFramesAgreeWithTheRecord) {
    std::vector<uint8_t> unknown = MakeExtensibleSampleRecord(48000, 4, 24, WAVE_FORMAT_PCM, 0);
    unknown[27] = 0x21; // a subformat GUID of another tail than the standard one
    std::vector<uint8_t> noSubformat = MakeExtensibleSampleRecord(48000, 2, 16, 1, 3);
    noSubformat.resize(30);
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        uint16_t standardTag;
        std::optional<uint32_t> frames;
    } cases[] = {
        {"pcm", MakeSampleRecord(44100, 2, 16), WAVE_FORMAT_PCM, 1},
        {"extensible float", MakeExtensibleSampleRecord(8000, 6, 32, 3, 0x3F),
         WAVE_FORMAT_IEEE_FLOAT, 1},
        {"another subformat", unknown, WAVE_FORMAT_EXTENSIBLE, std::nullopt},
        {"extensible cut short", noSubformat, WAVE_FORMAT_EXTENSIBLE, std::nullopt},
        {"ima",
         MakeWaveFormatRecord({WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4055, 256, 4, 0},
                              std::vector<uint8_t>{0xF9, 0x01}),
         WAVE_FORMAT_IMA_ADPCM, 505},
        {"gsm without its count",
         MakeWaveFormatRecord({WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 0}), WAVE_FORMAT_GSM610,
         320},
        {"adpcm without its count",
         MakeWaveFormatRecord({WAVE_FORMAT_ADPCM, 1, 8000, 4096, 256, 4, 0}), WAVE_FORMAT_ADPCM,
         std::nullopt},
        {"mp3", MakeWaveFormatRecord({WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, 0}),
         WAVE_FORMAT_MPEGLAYER3, std::nullopt},
        {"block align 0", MakeWaveFormatRecord({WAVE_FORMAT_PCM, 2, 44100, 176400, 0, 16, 0}),
         WAVE_FORMAT_PCM, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioFormat f = AudioFormat::FromRecord(c.record);
        EXPECT_EQ(f.StandardTag(), c.standardTag);
        EXPECT_EQ(f.StandardTag(), EffectiveFormatTag(c.record));
        EXPECT_EQ(f.FramesPerBlock(), c.frames);
        EXPECT_EQ(FramesPerBlock(c.record), c.frames);
    }
    EXPECT_EQ(FramesPerBlock(std::vector<uint8_t>{1, 0, 2, 0}), std::nullopt); // no whole record
    EXPECT_EQ(AudioFormat::ExtensibleSamples(96000, 6, 24, 1, 0x3F).Record(),
              MakeExtensibleSampleRecord(96000, 6, 24, 1, 0x3F));
}

} // namespace
} // namespace sonabrix
