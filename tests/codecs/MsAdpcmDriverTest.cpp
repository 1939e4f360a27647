/*
 * Checks what the MS ADPCM driver tells and answers its callers: its texts, the formats it lists,
 * the format it suggests for a source, and which pairs of records it opens a conversion for. Each
 * test makes its own driver, so no state passes between them and their order is free. Expected
 * records are built apart from the driver under test, field by field with the test kit or with the
 * codec's standard record builder, and compared byte for byte. No samples are converted here; only
 * the records decide the outcomes.
 */
#include "codecs/msadpcm/MsAdpcmDriver.h"

#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "MsAdpcmTestKit.h"
#include "PcmTestKit.h"
#include "codecs/msadpcm/MsAdpcmFormat.h"

namespace sonabrix {
namespace {

using msadpcm::StandardMsAdpcmRecord;
using test::AdpcmExtra;
using test::AdpcmRecord;
using test::ExtensibleAdpcm;
using test::kStandardPairs;
using test::PcmRecord;

TEST(MsAdpcmDriver, NamesItselfAsACodec) {
    DriverTexts texts;
    ASSERT_EQ(MakeMsAdpcmDriver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "Microsoft ADPCM Codec");
    EXPECT_EQ(texts.copyright, "Copyright (C) the Sonabrix developers");
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    test::ExpectTextsFitTheirAreas(texts);
}

// 256, 512 and 1024 bytes per channel as the rate passes 11025 and 22050 Hz; 500, 1012 and 2036
// samples per block; the byte rate rounded down; the seven standard pairs in 32 extra bytes.
TEST(MsAdpcmDriver, ListsFourteenStandardFormats) {
    const auto driver = MakeMsAdpcmDriver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_ADPCM);
    EXPECT_EQ(tags[0].name, "Microsoft ADPCM");
    // 18 bytes of WAVEFORMATEX plus the 32 extra ones: two 16-bit counts and seven pairs of two
    // 16-bit coefficients, 4 + 7 x 4.
    EXPECT_EQ(tags[0].formatSize, 50u);
    EXPECT_EQ(tags[0].standardFormats, 14u);
    EXPECT_EQ(driver->MaxFormatSize(), 50u);

    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_ADPCM, formats), MMSYSERR_NOERROR);
    // An assertion that ends the test, because the loop below indexes the fixed tables by the size
    // of this list.
    ASSERT_EQ(formats.size(), 14u);
    struct Expected {
        const char* name;
        uint16_t blockAlign;
        uint16_t samplesPerBlock;
        uint32_t bytesPerSecond;
    };
    // A mono block of 256 bytes has a 7-byte header that already carries two samples, then two
    // codes a byte: 2 + 249 x 2 = 500. The byte rate is rate x block align / samples, cut once at
    // the end: 11025 x 256 / 500 = 5644.8 gives 5644, while stereo gives 11289, not twice 5644.
    const Expected expected[] = {
        {"8.000 kHz, 4 Bit, Mono", 256, 500, 4096},
        {"8.000 kHz, 4 Bit, Stereo", 512, 500, 8192},
        {"11.025 kHz, 4 Bit, Mono", 256, 500, 5644},
        {"11.025 kHz, 4 Bit, Stereo", 512, 500, 11289},
        {"16.000 kHz, 4 Bit, Mono", 256, 500, 8192},
        {"16.000 kHz, 4 Bit, Stereo", 512, 500, 16384},
        {"22.050 kHz, 4 Bit, Mono", 512, 1012, 11155},
        {"22.050 kHz, 4 Bit, Stereo", 1024, 1012, 22311},
        {"32.000 kHz, 4 Bit, Mono", 512, 1012, 16189},
        {"32.000 kHz, 4 Bit, Stereo", 1024, 1012, 32379},
        {"44.100 kHz, 4 Bit, Mono", 1024, 2036, 22179},
        {"44.100 kHz, 4 Bit, Stereo", 2048, 2036, 44359},
        {"48.000 kHz, 4 Bit, Mono", 1024, 2036, 24141},
        {"48.000 kHz, 4 Bit, Stereo", 2048, 2036, 48282},
    };
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(formats[i].name, expected[i].name);
        // The list runs through the rates upward with mono before stereo: entry 5 is 16000 Hz (5 /
        // 2 = 2) with two channels (5 % 2 + 1).
        const auto channels = static_cast<uint16_t>(i % 2 + 1);
        auto record = AdpcmRecord(rates[i / 2], channels, expected[i].blockAlign,
                                  expected[i].samplesPerBlock);
        // Offset 8 is nAvgBytesPerSec. Writing the table's figure there keeps the expected
        // rounding independent of how the kit computes it.
        WriteLE32(record, 8, expected[i].bytesPerSecond);
        EXPECT_EQ(formats[i].record, record);
    }
    // A tag the driver does not list is refused with an error, not answered with an empty list.
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_IMA_ADPCM, formats), ACMERR_NOTPOSSIBLE);
}

TEST(MsAdpcmDriver, SuggestsTheStandardFormatAtTheNearestRateForPcmOnly) {
    const auto driver = MakeMsAdpcmDriver();
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        uint32_t rate;
        uint16_t channels;
        const char* name;
    };
    // 37800 Hz lies 5800 above 32000 and 6300 below 44100, so the lower rate wins; 19025 Hz is
    // 3025 from both 16000 and 22050, and the tie also goes down. The source's bit depth has no
    // influence, and more than two channels become stereo.
    const Case cases[] = {
        {"16-bit stereo", PcmRecord(44100, 2, 16), 44100, 2, "44.100 kHz, 4 Bit, Stereo"},
        {"8-bit mono", PcmRecord(11025, 1, 8), 11025, 1, "11.025 kHz, 4 Bit, Mono"},
        {"a rate between two, nearer the lower", PcmRecord(37800, 2, 24), 32000, 2,
         "32.000 kHz, 4 Bit, Stereo"},
        {"halfway between two rates: the lower", PcmRecord(19025, 1, 16), 16000, 1,
         "16.000 kHz, 4 Bit, Mono"},
        {"above every rate, six channels", PcmRecord(96000, 6, 16), 48000, 2,
         "48.000 kHz, 4 Bit, Stereo"},
        {"below every rate", PcmRecord(4000, 1, 32), 8000, 1, "8.000 kHz, 4 Bit, Mono"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = driver->Suggest(c.source);
        ASSERT_EQ(s.size(), 1u);
        // The record shows that the right rate and channel count were chosen; the name must belong
        // to the same entry.
        EXPECT_EQ(s[0].record, StandardMsAdpcmRecord(c.rate, c.channels));
        EXPECT_EQ(s[0].name, c.name);
    }
    // Sources that get no suggestion yield an empty list: floating-point samples, and data that is
    // ADPCM already.
    EXPECT_TRUE(driver->Suggest(PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT)).empty());
    EXPECT_TRUE(driver->Suggest(StandardMsAdpcmRecord(44100, 2)).empty());
    EXPECT_TRUE(driver->Suggest(test::ExtensibleRecord(44100, 2, 16, 16, 3)).empty());
    // Twelve bytes end before nBlockAlign, so there is no complete format to read.
    EXPECT_TRUE(driver->Suggest(std::vector<uint8_t>(12, 0)).empty());
}

TEST(MsAdpcmDriver, ConvertsConsistentRecordsAndRefusesTheRest) {
    const auto std8m = StandardMsAdpcmRecord(8000, 1);
    const auto std44s = StandardMsAdpcmRecord(44100, 2);
    const auto pcm8m = PcmRecord(8000, 1, 16);
    const auto pcm44s = PcmRecord(44100, 2, 16);
    // 38 extra bytes where seven pairs need 32: surplus bytes after the pairs do not spoil a
    // record.
    auto roomy = AdpcmExtra(500, kStandardPairs);
    roomy.insert(roomy.end(), 6, 0);
    auto cut = std8m;
    // The last byte goes but cbSize still counts it, so the record promises more than it holds.
    cut.resize(cut.size() - 1);
    const test::Pairs tenPairs = {{256, 0},    {512, -256}, {0, 0},   {192, 64}, {240, 0},
                                  {460, -208}, {392, -232}, {128, 0}, {-256, 0}, {300, -100}};
    // The flag says whether the conversion opens. Limits are tried on both sides: 500 samples fill
    // a 256-byte mono block and 501 do not fit, 7 bytes are a bare header and 6 are less. The
    // directions differ: an extensible ADPCM record is accepted as source but not as destination.
    // With the pair {-32768, -32768}, two samples of -32768 sum to 2^31, one more than a signed
    // 32-bit value holds, so encoding needs at least one other pair to choose.
    const test::ConversionCase cases[] = {
        {"standard stereo to PCM", std44s, pcm44s, true},
        {"1024-byte mono blocks at 22050 Hz", AdpcmRecord(22050, 1, 1024, 2036),
         PcmRecord(22050, 1, 16), true},
        {"fewer samples than the block holds", AdpcmRecord(8000, 1, 256, 300), pcm8m, true},
        {"a block of the header alone", AdpcmRecord(8000, 1, 7, 2), pcm8m, true},
        {"one pair of its own", AdpcmRecord(8000, 1, 256, 500, {{128, 0}}), pcm8m, true},
        {"ten pairs", AdpcmRecord(8000, 1, 256, 500, tenPairs), pcm8m, true},
        {"cbSize beyond the pairs", AdpcmRecord(8000, 1, 256, roomy), pcm8m, true},
        {"extensible with the ADPCM subformat", ExtensibleAdpcm(44100, 2, 2048, 2036, 2), pcm44s,
         true},
        {"to 8-bit PCM", std44s, PcmRecord(44100, 2, 8), false},
        {"to another rate", std44s, PcmRecord(48000, 2, 16), false},
        {"to another channel count", std44s, PcmRecord(44100, 1, 16), false},
        {"three channels", AdpcmRecord(8000, 3, 768, 500), PcmRecord(8000, 3, 16), false},
        {"no channels", AdpcmRecord(8000, 0, 256, 500), pcm8m, false},
        {"rate 0", AdpcmRecord(0, 1, 256, 500), PcmRecord(0, 1, 16), false},
        {"3 bits", AdpcmRecord(8000, 1, 256, AdpcmExtra(500, kStandardPairs), 3), pcm8m, false},
        {"a block shorter than its header", AdpcmRecord(8000, 1, 6, 2), pcm8m, false},
        {"more samples than the block holds", AdpcmRecord(8000, 1, 256, 501), pcm8m, false},
        {"one sample per block", AdpcmRecord(8000, 1, 256, 1), pcm8m, false},
        {"no pairs", AdpcmRecord(8000, 1, 256, 500, {}), pcm8m, false},
        {"cbSize short of the pairs", AdpcmRecord(8000, 1, 256, AdpcmExtra(500, kStandardPairs, 8)),
         pcm8m, false},
        {"record shorter than its cbSize", cut, pcm8m, false},
        {"extensible with another subformat", ExtensibleAdpcm(44100, 2, 2048, 2036, 0x11), pcm44s,
         false},
        {"PCM to standard mono", pcm8m, std8m, true},
        {"PCM to a record of its own", pcm8m, AdpcmRecord(8000, 1, 256, 300, {{512, -256}}), true},
        {"PCM to 2048-byte blocks at 8000 Hz", pcm8m, AdpcmRecord(8000, 1, 2048, 4084), true},
        {"8-bit PCM source", PcmRecord(8000, 1, 8), std8m, false},
        {"PCM of another rate", PcmRecord(11025, 1, 16), std8m, false},
        {"an extensible destination", pcm44s, ExtensibleAdpcm(44100, 2, 2048, 2036, 2), false},
        {"only a pair whose products overflow", pcm8m,
         AdpcmRecord(8000, 1, 256, 500, {{-32768, -32768}}), false},
        {"that pair among others", pcm8m,
         AdpcmRecord(8000, 1, 256, 500, {{-32768, -32768}, {256, 0}}), true},
        {"PCM to PCM", pcm8m, pcm8m, false},
        {"ADPCM to ADPCM", std8m, std8m, false},
    };
    test::ExpectConversions(*MakeMsAdpcmDriver(), cases);
}

} // namespace
} // namespace sonabrix
