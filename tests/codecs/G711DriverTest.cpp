/*
 * Exercises the A-law and u-law driver through its interface: its texts, its format lists, its
 * suggestions for PCM sources and the conversions it opens or refuses. Both laws come from one
 * driver, with A-law first in the tag list and in the suggestions, and the tests rely on that
 * order. Expected records are built by the helper below and compared whole with the driver's. The
 * tests share no objects, so they can run in any order.
 */
#include "codecs/g711/G711Driver.h"

#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "PcmTestKit.h"
#include <sonabrix/Names.h>

namespace sonabrix {
namespace {

using test::ExtensibleRecord;
using test::PcmRecord;

// Fixes the sample size at 8 bits, one byte per code, so block align equals the channel count. A
// case that needs another size or a wrong block align calls PcmRecord directly.
std::vector<uint8_t> LawRecord(uint16_t tag, uint32_t rate, uint16_t channels) {
    return PcmRecord(rate, channels, 8, tag);
}

TEST(G711Driver, NamesItselfAsACodec) {
    DriverTexts texts;
    ASSERT_EQ(MakeG711Driver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "CCITT G.711 A-Law and u-Law Codec");
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    test::ExpectTextsFitTheirAreas(texts);
}

TEST(G711Driver, ListsFourteenStandardFormatsPerLaw) {
    const auto driver = MakeG711Driver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_ALAW);
    EXPECT_EQ(tags[0].name, "CCITT A-Law");
    EXPECT_EQ(tags[1].tag, WAVE_FORMAT_MULAW);
    EXPECT_EQ(tags[1].name, "CCITT u-Law");
    // Eighteen bytes is a bare WAVEFORMATEX with no extra bytes, which is why cbSize is expected
    // to be 0 further down.
    EXPECT_EQ(driver->MaxFormatSize(), 18u);
    // Seven rates in mono and stereo make the 14 formats of each law. The loop finds its rate with
    // i / 2, so this order must match the driver's list.
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag.name);
        EXPECT_EQ(tag.formatSize, 18u);
        EXPECT_EQ(tag.standardFormats, 14u);
        std::vector<FormatInfo> formats;
        ASSERT_EQ(driver->Formats(tag.tag, formats), MMSYSERR_NOERROR);
        ASSERT_EQ(formats.size(), 14u);
        EXPECT_EQ(formats[0].name, "8.000 kHz, 8 Bit, Mono");
        EXPECT_EQ(formats[13].name, "48.000 kHz, 8 Bit, Stereo");
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const auto channels = static_cast<uint16_t>(i % 2 + 1);
            const auto& record = formats[i].record;
            EXPECT_EQ(record, LawRecord(tag.tag, rates[i / 2], channels)) << i;
            EXPECT_EQ(ReadWaveFormat(record).nBlockAlign, channels);
            // With one byte per sample the byte rate is simply rate times channels, so 44100 Hz
            // stereo gives 88200.
            EXPECT_EQ(ReadWaveFormat(record).nAvgBytesPerSec, rates[i / 2] * channels);
            EXPECT_EQ(ReadWaveFormat(record).cbSize, 0);
            EXPECT_EQ(formats[i].name, SampleFormatName(rates[i / 2], 8, channels));
        }
    }
    std::vector<FormatInfo> formats;
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_PCM, formats), ACMERR_NOTPOSSIBLE);
}

TEST(G711Driver, SuggestsBothLawsAtTheNearestStandardRateForPcmOnly) {
    struct Case {
        std::vector<uint8_t> source;
        uint32_t rate;
        uint16_t channels;
    };
    // The rate moves to the nearest one in the standard list. The midpoint between 11025 and 16000
    // is 13512.5, so 13512 goes down (2487 away against 2488) and 13513 goes up. Rates beyond
    // either end take the end value: 96000 becomes 48000 and 4000 becomes 8000. Six channels are
    // reduced to two.
    const Case cases[] = {
        {PcmRecord(8000, 1, 16), 8000, 1},   {PcmRecord(44100, 2, 16), 44100, 2},
        {PcmRecord(96000, 2, 16), 48000, 2}, {PcmRecord(12000, 1, 8), 11025, 1},
        {PcmRecord(13513, 1, 24), 16000, 1}, {PcmRecord(13512, 1, 24), 11025, 1},
        {PcmRecord(22050, 6, 16), 22050, 2}, {PcmRecord(4000, 2, 16), 8000, 2},
    };
    const auto driver = MakeG711Driver();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels);
        const auto s = driver->Suggest(c.source);
        // Asserted before s[0] and s[1] are read, since an empty list is a valid answer for other
        // sources.
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].record, LawRecord(WAVE_FORMAT_ALAW, c.rate, c.channels));
        EXPECT_EQ(s[1].record, LawRecord(WAVE_FORMAT_MULAW, c.rate, c.channels));
        EXPECT_EQ(s[0].name, SampleFormatName(c.rate, 8, c.channels));
    }
    // Nothing is suggested for a source that is already A-law, for extensible PCM, or for a rate
    // of 0, which has no meaningful nearest rate.
    EXPECT_TRUE(driver->Suggest(LawRecord(WAVE_FORMAT_ALAW, 8000, 1)).empty());
    EXPECT_TRUE(driver->Suggest(ExtensibleRecord(8000, 1, 16, 16, 4)).empty());
    EXPECT_TRUE(driver->Suggest(PcmRecord(0, 1, 16)).empty());
}

TEST(G711Driver, RefusesWhatItCannotConvertAndOpensTheRest) {
    const auto alaw = LawRecord(WAVE_FORMAT_ALAW, 8000, 1);
    const auto ulaw = LawRecord(WAVE_FORMAT_MULAW, 8000, 1);
    const auto s16 = PcmRecord(8000, 1, 16);
    auto shortLaw = alaw;
    shortLaw.resize(16);
    auto cutExtensible = ExtensibleRecord(8000, 1, 8, 8, 4, WAVE_FORMAT_MULAW);
    // A full extensible record has 40 bytes, so this one lacks just the last byte of its subformat
    // GUID and must still be refused.
    cutExtensible.resize(39);
    // One side must be a law and the other plain 16-bit PCM with the same rate and channel count;
    // law to law, 8-bit and 24-bit PCM are refused. Extensible law records are accepted as a
    // source but not as a destination. Rates and channel counts outside the standard list still
    // open, as 6000 Hz and six channels show. Block align is checked on both sides: mono s16 needs
    // 2, so 4 fails.
    const test::ConversionCase cases[] = {
        {"A-law to s16", alaw, s16, true},
        {"u-law to s16", ulaw, s16, true},
        {"s16 to A-law", s16, alaw, true},
        {"s16 to u-law", s16, ulaw, true},
        {"stereo", LawRecord(WAVE_FORMAT_MULAW, 44100, 2), PcmRecord(44100, 2, 16), true},
        {"six channels", LawRecord(WAVE_FORMAT_ALAW, 8000, 6), PcmRecord(8000, 6, 16), true},
        {"an unusual rate", LawRecord(WAVE_FORMAT_ALAW, 6000, 1), PcmRecord(6000, 1, 16), true},
        {"a record of 16 bytes", shortLaw, s16, true},
        {"extensible u-law", ExtensibleRecord(8000, 1, 8, 8, 4, WAVE_FORMAT_MULAW), s16, true},
        {"extensible A-law", ExtensibleRecord(8000, 2, 8, 8, 3, WAVE_FORMAT_ALAW),
         PcmRecord(8000, 2, 16), true},
        {"extensible cut short", cutExtensible, s16, false},
        {"extensible of more valid bits", ExtensibleRecord(8000, 1, 8, 9, 4, WAVE_FORMAT_ALAW), s16,
         false},
        {"extensible PCM", ExtensibleRecord(8000, 1, 16, 16, 4), alaw, false},
        {"s16 to extensible A-law", s16, ExtensibleRecord(8000, 1, 8, 8, 4, WAVE_FORMAT_ALAW),
         false},
        {"A-law to u-law", alaw, ulaw, false},
        {"A-law to u8", alaw, PcmRecord(8000, 1, 8), false},
        {"u8 to A-law", PcmRecord(8000, 1, 8), alaw, false},
        {"s24 to u-law", PcmRecord(8000, 1, 24), ulaw, false},
        {"to another rate", alaw, PcmRecord(16000, 1, 16), false},
        {"to other channels", alaw, PcmRecord(8000, 2, 16), false},
        {"from other channels", PcmRecord(8000, 2, 16), ulaw, false},
        {"16-bit A-law", PcmRecord(8000, 1, 16, WAVE_FORMAT_ALAW), s16, false},
        {"block align wrong", PcmRecord(8000, 2, 8, WAVE_FORMAT_MULAW, 1), PcmRecord(8000, 2, 16),
         false},
        {"s16 block align wrong", PcmRecord(8000, 1, 16, WAVE_FORMAT_PCM, 4), alaw, false},
        {"no channels", LawRecord(WAVE_FORMAT_ALAW, 8000, 0), PcmRecord(8000, 0, 16), false},
        {"rate 0", LawRecord(WAVE_FORMAT_MULAW, 0, 1), PcmRecord(0, 1, 16), false},
        {"record of 12 bytes", std::vector(alaw.begin(), alaw.begin() + 12), s16, false},
    };
    test::ExpectConversions(*MakeG711Driver(), cases);
}

} // namespace
} // namespace sonabrix
