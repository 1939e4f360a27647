/*
 * Tests how the IMA ADPCM driver describes itself, lists its formats, suggests one for a PCM
 * source and decides which pairs of records it converts. Each test makes its own driver, so no
 * state passes between them. The format list is first pinned to a table of worked values; the
 * suggestion test then takes the driver's own list as its reference. Records for the other cases
 * are built field by field with no consistency check, so that contradictory ones can be offered
 * and must be refused.
 */
#include "codecs/ima/ImaAdpcmDriver.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "PcmTestKit.h"

namespace sonabrix {
namespace {

using test::PcmRecord;

// An IMA ADPCM record field by field; the extra bytes after the fixed part are given whole.
std::vector<uint8_t> ImaRecord(uint32_t rate, uint16_t channels, uint16_t blockAlign,
                               std::vector<uint8_t> extra, uint16_t bits = 4,
                               uint16_t tag = WAVE_FORMAT_IMA_ADPCM) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // The byte rate is the same for every record built here. It is right for 8000 Hz mono in
    // 256-byte blocks (8000 x 256 / 505 = 4055.4), yet the 44100 Hz stereo record below must
    // convert with it too, so the driver may not insist on an exact byte rate.
    w.nAvgBytesPerSec = 4055;
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = bits;
    return MakeWaveFormatRecord(w, extra);
}

TEST(ImaAdpcmDriver, NamesItselfAsACodec) {
    DriverTexts texts;
    ASSERT_EQ(MakeImaAdpcmDriver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "IMA ADPCM Codec");
    EXPECT_EQ(texts.copyright, "Copyright (C) the Sonabrix developers");
    // Compared for equality, not as a bit test: a further support flag would fail here.
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    test::ExpectTextsFitTheirAreas(texts);
}

// 256, 512 and 1024 bytes per channel as the rate passes 11025 and 22050 Hz; 505, 1017 and 2041
// samples per block; the byte rate rounded down.
TEST(ImaAdpcmDriver, ListsFourteenStandardFormats) {
    const auto driver = MakeImaAdpcmDriver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(tags[0].name, "IMA ADPCM");
    EXPECT_EQ(tags[0].formatSize, 20u);
    EXPECT_EQ(tags[0].standardFormats, 14u);
    EXPECT_EQ(driver->MaxFormatSize(), 20u);

    // Both byte rates are stored because each is rounded down by itself, so stereo is not always
    // twice mono: 11025 x 256 / 505 = 5588.9 gives 5588, while 11025 x 512 / 505 = 11177.8 gives
    // 11177, not 11176.
    struct Expected {
        uint32_t rate;
        uint16_t blockAlign;     // mono; stereo doubles it
        uint16_t samples;        // per block, mono and stereo alike
        uint32_t monoByteRate;   // rate x block align / samples, rounded down
        uint32_t stereoByteRate; // the same for stereo
        const char* monoName;
    };
    // A mono block has a 4-byte header holding the first sample, then two 4-bit codes per byte:
    // 256 bytes hold 1 + 2 x 252 = 505 samples.
    const Expected expected[] = {
        {8000, 256, 505, 4055, 8110, "8.000 kHz, 4 Bit, Mono"},
        {11025, 256, 505, 5588, 11177, "11.025 kHz, 4 Bit, Mono"},
        {16000, 256, 505, 8110, 16221, "16.000 kHz, 4 Bit, Mono"},
        {22050, 512, 1017, 11100, 22201, "22.050 kHz, 4 Bit, Mono"},
        {32000, 512, 1017, 16110, 32220, "32.000 kHz, 4 Bit, Mono"},
        {44100, 1024, 2041, 22125, 44251, "44.100 kHz, 4 Bit, Mono"},
        {48000, 1024, 2041, 24082, 48164, "48.000 kHz, 4 Bit, Mono"},
    };
    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_IMA_ADPCM, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 14u);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Formats come in pairs, mono then stereo, in order of rate: entry 11 is row 5 (44100 Hz)
        // with 2 channels. The size check above keeps the row index within the seven rows.
        const Expected& e = expected[i / 2];
        const auto channels = static_cast<uint16_t>(i % 2 + 1);
        SCOPED_TRACE(formats[i].name);
        const auto& record = formats[i].record;
        ASSERT_EQ(record.size(), 20u);
        const WAVEFORMATEX w = ReadWaveFormat(record);
        EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_IMA_ADPCM);
        EXPECT_EQ(w.nChannels, channels);
        EXPECT_EQ(w.nSamplesPerSec, e.rate);
        EXPECT_EQ(w.nBlockAlign, e.blockAlign * channels);
        EXPECT_EQ(w.nAvgBytesPerSec, channels == 1 ? e.monoByteRate : e.stereoByteRate);
        EXPECT_EQ(w.wBitsPerSample, 4);
        EXPECT_EQ(w.cbSize, 2);
        // The samples per block are the two extra bytes that follow the 18-byte WAVEFORMATEX,
        // hence cbSize 2 and a 20-byte record.
        EXPECT_EQ(ReadLE16(record, 18), e.samples);
    }
    EXPECT_EQ(formats[0].name, "8.000 kHz, 4 Bit, Mono");
    EXPECT_EQ(formats[11].name, "44.100 kHz, 4 Bit, Stereo");
    EXPECT_EQ(formats[13].name, "48.000 kHz, 4 Bit, Stereo");
    // The table holds mono names only, so the loop visits even entries; stereo names are sampled
    // at entries 11 and 13 above.
    for (std::size_t i = 0; i < formats.size(); i += 2) {
        EXPECT_EQ(formats[i].name, expected[i / 2].monoName);
    }
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_PCM, formats), ACMERR_NOTPOSSIBLE);
}

TEST(ImaAdpcmDriver, SuggestsTheStandardFormatAtTheNearestRateForPcmOnly) {
    struct Case {
        std::vector<uint8_t> source;
        uint32_t rate; // 0: nothing suggested
        uint16_t channels;
    };
    // 37800 Hz lies 5800 from 32000 and 6300 from 44100, so the lower rate wins. Rates outside the
    // list go to its nearest end, and six channels come down to two. Float, IMA ADPCM and
    // zero-channel sources get no suggestion.
    const Case cases[] = {
        {PcmRecord(8000, 1, 16), 8000, 1},
        {PcmRecord(44100, 2, 16), 44100, 2},
        {PcmRecord(22050, 1, 8), 22050, 1},
        {PcmRecord(37800, 2, 24), 32000, 2},
        {PcmRecord(96000, 2, 16), 48000, 2},
        {PcmRecord(4000, 1, 16), 8000, 1},
        {PcmRecord(48000, 6, 16), 48000, 2},
        {PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), 0, 0},
        {ImaRecord(44100, 2, 2048, test::Le16(2041)), 0, 0},
        {PcmRecord(44100, 0, 16), 0, 0},
    };
    const auto driver = MakeImaAdpcmDriver();
    std::vector<FormatInfo> standard;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_IMA_ADPCM, standard), MMSYSERR_NOERROR);
    for (const auto& c : cases) {
        const WAVEFORMATEX w = ReadWaveFormat(c.source);
        SCOPED_TRACE(testing::Message() << w.wFormatTag << ", " << w.nSamplesPerSec << " Hz, "
                                        << w.nChannels << " channels");
        const auto suggested = driver->Suggest(c.source);
        if (c.rate == 0) {
            EXPECT_TRUE(suggested.empty());
            continue;
        }
        ASSERT_EQ(suggested.size(), 1u);
        // The whole record must equal a listed one, byte rate and samples per block included, so a
        // suggestion cannot drift from the enumerated formats.
        const auto same = std::find_if(standard.begin(), standard.end(), [&](const FormatInfo& f) {
            return f.record == suggested[0].record;
        });
        // Must stop the test on failure, as the next line dereferences the iterator.
        ASSERT_NE(same, standard.end());
        EXPECT_EQ(same->name, suggested[0].name);
        EXPECT_EQ(ReadWaveFormat(suggested[0].record).nSamplesPerSec, c.rate);
        EXPECT_EQ(ReadWaveFormat(suggested[0].record).nChannels, c.channels);
    }
}

TEST(ImaAdpcmDriver, ConvertsConsistentRecordsAndRefusesTheRest) {
    const auto s16Mono = PcmRecord(8000, 1, 16);
    const auto s16Stereo = PcmRecord(44100, 2, 16);
    const auto mono = ImaRecord(8000, 1, 256, test::Le16(505));
    const auto stereo = ImaRecord(44100, 2, 2048, test::Le16(2041));
    auto cut = mono;
    // The full record is 20 bytes; at 19 its cbSize still promises two extra bytes but only one is
    // there.
    cut.resize(19);
    auto cutExtensible = ImaRecord(8000, 1, 256, test::ExtensibleExtra(505, WAVE_FORMAT_IMA_ADPCM),
                                   4, WAVE_FORMAT_EXTENSIBLE);
    // In the standard 40-byte extensible layout the subformat GUID fills bytes 24 to 39, so this
    // cut falls inside it.
    cutExtensible.resize(30);
    // Each row gives a source, a destination and whether they convert. Samples per block must
    // equal 1 + 2 x (block align / channels - 4): 8 bytes mono give 9, 1024 bytes stereo give
    // 1017. Several refusals isolate one cause: three channels with 768 bytes do fit 505 samples,
    // and rate 0 is matched by the PCM side. Stereo codes come in 8-byte groups after 8 header
    // bytes, and 260 leaves 252, not a multiple of 8. An extensible record is accepted as a source
    // but not as a destination.
    const test::ConversionCase cases[] = {
        {"decode mono", mono, s16Mono, true},
        {"decode stereo", stereo, s16Stereo, true},
        {"decode 512-byte mono blocks at 8000 Hz", ImaRecord(8000, 1, 512, test::Le16(1017)),
         s16Mono, true},
        {"decode 8-byte blocks", ImaRecord(8000, 1, 8, test::Le16(9)), s16Mono, true},
        {"decode with a longer extension", ImaRecord(8000, 1, 256, {0xF9, 0x01, 0xAA, 0xBB}),
         s16Mono, true},
        {"decode the extensible record",
         ImaRecord(8000, 1, 256, test::ExtensibleExtra(505, WAVE_FORMAT_IMA_ADPCM), 4,
                   WAVE_FORMAT_EXTENSIBLE),
         s16Mono, true},
        {"encode mono", s16Mono, mono, true},
        {"encode stereo", s16Stereo, stereo, true},
        {"encode 1024-byte stereo blocks", s16Stereo, ImaRecord(44100, 2, 1024, test::Le16(1017)),
         true},
        {"samples per block not the block's", ImaRecord(8000, 1, 256, test::Le16(504)), s16Mono,
         false},
        {"samples per block 0", ImaRecord(8000, 1, 256, test::Le16(0)), s16Mono, false},
        {"encode to a wrong samples per block", s16Mono, ImaRecord(8000, 1, 256, test::Le16(506)),
         false},
        {"block align not whole groups", ImaRecord(8000, 2, 260, test::Le16(505)), s16Mono, false},
        {"block align of the header alone", ImaRecord(8000, 1, 4, test::Le16(1)), s16Mono, false},
        {"block align 0", ImaRecord(8000, 1, 0, test::Le16(1)), s16Mono, false},
        {"3 bits", ImaRecord(8000, 1, 256, test::Le16(505), 3), s16Mono, false},
        {"no channels", ImaRecord(8000, 0, 256, test::Le16(505)), s16Mono, false},
        {"three channels", ImaRecord(8000, 3, 768, test::Le16(505)), PcmRecord(8000, 3, 16), false},
        {"rate 0", ImaRecord(0, 1, 256, test::Le16(505)), PcmRecord(0, 1, 16), false},
        {"cbSize 0", ImaRecord(8000, 1, 256, {}), s16Mono, false},
        {"record cut inside its extension", cut, s16Mono, false},
        {"extensible record cut short", cutExtensible, s16Mono, false},
        {"extensible with another subformat",
         ImaRecord(8000, 1, 256, test::ExtensibleExtra(505, WAVE_FORMAT_ADPCM), 4,
                   WAVE_FORMAT_EXTENSIBLE),
         s16Mono, false},
        {"encode to an extensible record", s16Mono,
         ImaRecord(8000, 1, 256, test::ExtensibleExtra(505, WAVE_FORMAT_IMA_ADPCM), 4,
                   WAVE_FORMAT_EXTENSIBLE),
         false},
        {"decode to 8 bits", mono, PcmRecord(8000, 1, 8), false},
        {"decode to another rate", mono, PcmRecord(11025, 1, 16), false},
        {"decode to other channels", mono, PcmRecord(8000, 2, 16), false},
        {"encode from 8 bits", PcmRecord(8000, 1, 8), mono, false},
        {"encode from another rate", PcmRecord(16000, 1, 16), mono, false},
        {"IMA ADPCM to itself", mono, mono, false},
        {"PCM to PCM", s16Mono, s16Mono, false},
    };
    test::ExpectConversions(*MakeImaAdpcmDriver(), cases);
}

} // namespace
} // namespace sonabrix
