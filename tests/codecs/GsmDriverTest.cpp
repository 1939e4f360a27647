/*
 * Exercises the GSM 6.10 driver through its interface: its texts, its four mono formats, its
 * suggestions for PCM sources and the record pairs it opens or refuses. A GSM record carries a
 * samples-per-block field after the fixed WAVEFORMATEX part, so many cases vary that field, the
 * block align or the record's length one at a time. Suggestions are checked against the driver's
 * own format list, which ties the two answers together. Decoding of actual frames is not touched
 * here.
 */
#include "codecs/gsm/GsmDriver.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "PcmTestKit.h"

namespace sonabrix {
namespace {

using test::PcmRecord;

// A GSM 6.10 record field by field; the extra bytes after the fixed part are given whole.
std::vector<uint8_t> GsmRecordOf(uint32_t rate, uint16_t channels, uint16_t blockAlign,
                                 std::vector<uint8_t> extra, uint16_t tag = WAVE_FORMAT_GSM610) {
    WAVEFORMATEX w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    // The byte rate stays at the 8000 Hz value whatever rate is passed. The 44100 Hz decode case
    // below is expected to open with 1625 here, although the listed format has 8957, so these
    // cases also depend on the driver not refusing a byte rate that does not fit.
    w.nAvgBytesPerSec = 1625;
    w.nBlockAlign = blockAlign;
    w.wBitsPerSample = 0;
    return MakeWaveFormatRecord(w, extra);
}

TEST(GsmDriver, NamesItselfAsACodecOnLibgsm) {
    DriverTexts texts;
    ASSERT_EQ(MakeGsmDriver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "GSM 6.10 codec");
    EXPECT_EQ(texts.copyright, "Copyright (C) the Sonabrix developers");
    // The licence text is searched for two phrases rather than compared whole, so its other
    // wording can change without breaking the test.
    EXPECT_NE(texts.licensing.find("libgsm"), std::string::npos);
    EXPECT_NE(texts.licensing.find("TU Berlin licence"), std::string::npos);
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    test::ExpectTextsFitTheirAreas(texts);
}

// 65-byte blocks of 320 samples at every rate; the byte rate rate x 65 / 320 rounded down.
TEST(GsmDriver, ListsFourMonoStandardFormats) {
    const auto driver = MakeGsmDriver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, 0x31);
    EXPECT_EQ(tags[0].name, "GSM 6.10");
    // Eighteen fixed bytes plus the two-byte samples-per-block field.
    EXPECT_EQ(tags[0].formatSize, 20u);
    EXPECT_EQ(tags[0].standardFormats, 4u);
    EXPECT_EQ(driver->MaxFormatSize(), 20u);

    struct Expected {
        uint32_t rate;
        uint32_t byteRate;
        const char* name;
    };
    // At 22050 Hz the sum is 22050 x 65 / 320 = 4478.9, expected as 4478; rounding to the nearest
    // would give 4479 and fail.
    const Expected expected[] = {
        {8000, 1625, "8.000 kHz, Mono"},
        {11025, 2239, "11.025 kHz, Mono"},
        {22050, 4478, "22.050 kHz, Mono"},
        {44100, 8957, "44.100 kHz, Mono"},
    };
    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_GSM610, formats), MMSYSERR_NOERROR);
    // Also guards expected[i] in the loop, which has four entries.
    ASSERT_EQ(formats.size(), 4u);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(formats[i].name, e.name);
        const auto& record = formats[i].record;
        // The reads below go up to byte 19, so a shorter record has to stop the test here.
        ASSERT_EQ(record.size(), 20u);
        const WAVEFORMATEX w = ReadWaveFormat(record);
        EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_GSM610);
        EXPECT_EQ(w.nChannels, 1);
        EXPECT_EQ(w.nSamplesPerSec, e.rate);
        EXPECT_EQ(w.nAvgBytesPerSec, e.byteRate);
        EXPECT_EQ(w.nBlockAlign, 65);
        EXPECT_EQ(w.wBitsPerSample, 0);
        EXPECT_EQ(w.cbSize, 2);
        // Offset 18 is the first byte after the fixed part, where the samples per block are stored
        // in little-endian order.
        EXPECT_EQ(ReadLE16(record, 18), 320);
    }
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_PCM, formats), ACMERR_NOTPOSSIBLE);
}

TEST(GsmDriver, SuggestsTheMonoFormatAtTheNearestRateForPcmOnly) {
    struct Case {
        std::vector<uint8_t> source;
        uint32_t rate; // 0: nothing suggested
    };
    // The nearest of the four rates wins, and a tie goes to the lower one: 33075 is 11025 away
    // from both 22050 and 44100. For 16000 the distances are 4975 to 11025 and 6050 to 22050.
    // Channel count does not matter as long as it is not 0, since the suggestion is mono even for
    // six channels.
    const Case cases[] = {
        {PcmRecord(8000, 1, 16), 8000},
        {PcmRecord(44100, 2, 16), 44100},
        {PcmRecord(11025, 1, 8), 11025},
        {PcmRecord(16000, 2, 24), 11025},
        {PcmRecord(33075, 1, 16), 22050}, // as near to 22050 as to 44100
        {PcmRecord(48000, 6, 16), 44100},
        {PcmRecord(4000, 1, 16), 8000},
        {PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), 0},
        {GsmRecordOf(8000, 1, 65, test::Le16(320)), 0},
        {PcmRecord(44100, 0, 16), 0},
        {PcmRecord(0, 1, 16), 0},
    };
    const auto driver = MakeGsmDriver();
    std::vector<FormatInfo> standard;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_GSM610, standard), MMSYSERR_NOERROR);
    for (const auto& c : cases) {
        const WAVEFORMATEX w = ReadWaveFormat(c.source);
        SCOPED_TRACE(testing::Message() << w.wFormatTag << ", " << w.nSamplesPerSec << " Hz, "
                                        << w.nChannels << " channels");
        const auto suggested = driver->Suggest(c.source);
        // Leaves the loop round early, because the checks below read suggested[0].
        if (c.rate == 0) {
            EXPECT_TRUE(suggested.empty());
            continue;
        }
        ASSERT_EQ(suggested.size(), 1u);
        // Looks the suggestion up by its whole record, so it must equal a listed format byte for
        // byte; the names are then compared as well.
        const auto same = std::find_if(standard.begin(), standard.end(), [&](const FormatInfo& f) {
            return f.record == suggested[0].record;
        });
        // The iterator is dereferenced next, so a failed search has to end the test here.
        ASSERT_NE(same, standard.end());
        EXPECT_EQ(same->name, suggested[0].name);
        EXPECT_EQ(ReadWaveFormat(suggested[0].record).nSamplesPerSec, c.rate);
    }
}

TEST(GsmDriver, ConvertsConsistentRecordsAndRefusesTheRest) {
    const auto s16 = PcmRecord(8000, 1, 16);
    const auto gsm = GsmRecordOf(8000, 1, 65, test::Le16(320));
    auto cut = gsm;
    // Leaves one byte of the two-byte samples-per-block field while the header still announces the
    // extension.
    cut.resize(19);
    auto cutExtensible = GsmRecordOf(8000, 1, 65, test::ExtensibleExtra(320, WAVE_FORMAT_GSM610),
                                     WAVE_FORMAT_EXTENSIBLE);
    cutExtensible.resize(30);
    // A GSM record must be mono with a nonzero rate, 65-byte blocks and 320 samples per block, and
    // the other side must be 16-bit mono PCM at the same rate. The rate itself need not be a
    // standard one, as 6000 Hz shows. Extra bytes after the field are tolerated when decoding:
    // 0x40, 0x01 reads as 0x0140 = 320 and the rest is ignored. An extensible GSM record can be
    // decoded from but not encoded to.
    const test::ConversionCase cases[] = {
        {"decode", gsm, s16, true},
        {"decode at 44100 Hz", GsmRecordOf(44100, 1, 65, test::Le16(320)), PcmRecord(44100, 1, 16),
         true},
        {"decode at a rate of no standard format", GsmRecordOf(6000, 1, 65, test::Le16(320)),
         PcmRecord(6000, 1, 16), true},
        {"decode with a longer extension", GsmRecordOf(8000, 1, 65, {0x40, 0x01, 0xAA, 0xBB}), s16,
         true},
        {"decode the extensible record",
         GsmRecordOf(8000, 1, 65, test::ExtensibleExtra(320, WAVE_FORMAT_GSM610),
                     WAVE_FORMAT_EXTENSIBLE),
         s16, true},
        {"encode", s16, gsm, true},
        {"encode at 22050 Hz", PcmRecord(22050, 1, 16), GsmRecordOf(22050, 1, 65, test::Le16(320)),
         true},
        {"samples per block 160", GsmRecordOf(8000, 1, 65, test::Le16(160)), s16, false},
        {"samples per block 0", GsmRecordOf(8000, 1, 65, test::Le16(0)), s16, false},
        {"encode to a wrong samples per block", s16, GsmRecordOf(8000, 1, 65, test::Le16(321)),
         false},
        {"block align 33", GsmRecordOf(8000, 1, 33, test::Le16(320)), s16, false},
        {"block align 130", GsmRecordOf(8000, 1, 130, test::Le16(320)), s16, false},
        {"block align 0", GsmRecordOf(8000, 1, 0, test::Le16(320)), s16, false},
        {"encode to block align 64", s16, GsmRecordOf(8000, 1, 64, test::Le16(320)), false},
        {"no channels", GsmRecordOf(8000, 0, 65, test::Le16(320)), s16, false},
        {"stereo", GsmRecordOf(8000, 2, 65, test::Le16(320)), PcmRecord(8000, 2, 16), false},
        {"encode stereo", PcmRecord(8000, 2, 16), GsmRecordOf(8000, 2, 65, test::Le16(320)), false},
        {"rate 0", GsmRecordOf(0, 1, 65, test::Le16(320)), PcmRecord(0, 1, 16), false},
        {"cbSize 0", GsmRecordOf(8000, 1, 65, {}), s16, false},
        {"record cut inside its extension", cut, s16, false},
        {"extensible record cut short", cutExtensible, s16, false},
        {"extensible with another subformat",
         GsmRecordOf(8000, 1, 65, test::ExtensibleExtra(320, WAVE_FORMAT_ADPCM),
                     WAVE_FORMAT_EXTENSIBLE),
         s16, false},
        {"encode to an extensible record", s16,
         GsmRecordOf(8000, 1, 65, test::ExtensibleExtra(320, WAVE_FORMAT_GSM610),
                     WAVE_FORMAT_EXTENSIBLE),
         false},
        {"decode to 8 bits", gsm, PcmRecord(8000, 1, 8), false},
        {"decode to another rate", gsm, PcmRecord(11025, 1, 16), false},
        {"decode to stereo", gsm, PcmRecord(8000, 2, 16), false},
        {"encode from 8 bits", PcmRecord(8000, 1, 8), gsm, false},
        {"encode from another rate", PcmRecord(16000, 1, 16), gsm, false},
        {"GSM 6.10 to itself", gsm, gsm, false},
        {"PCM to PCM", s16, s16, false},
    };
    test::ExpectConversions(*MakeGsmDriver(), cases);
}

} // namespace
} // namespace sonabrix
