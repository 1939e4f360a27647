/*
 * Checks the IEEE float ACM driver: the texts it names itself with, its format tag and format
 * list, the format it suggests for a source, and the conversions it takes or refuses. Expected
 * records come from the shared record helpers and are compared whole with what the driver returns,
 * so one wrong field fails a test. Each test makes its own driver and shares no state with the
 * others. Conversions run from one table through ExpectConversions, which wants CanConvert and
 * OpenConversion to agree on every case.
 */
#include "codecs/float/FloatDriver.h"

#include <gtest/gtest.h>

#include <sonabrix/Names.h>

#include "DriverTestKit.h"
#include "PcmTestKit.h"

namespace sonabrix {
namespace {

using test::ExtensibleRecord;
using test::PcmRecord;

// A plain record with the float tag in place of PCM's, 32 bits unless a test asks for 64 or for a
// width to be refused.
std::vector<uint8_t> FloatRecord(uint32_t rate, uint16_t channels, uint16_t bits = 32) {
    return PcmRecord(rate, channels, bits, WAVE_FORMAT_IEEE_FLOAT);
}

TEST(FloatDriver, NamesItselfAsACodec) {
    DriverTexts texts;
    ASSERT_EQ(MakeFloatDriver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "IEEE Float Codec");
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    test::ExpectTextsFitTheirAreas(texts);
}

TEST(FloatDriver, ListsSixteenStandardFormatsByRateThenChannels) {
    const auto driver = MakeFloatDriver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    // An assertion, not an expectation: it ends the test before tags[0] is read from an empty
    // list.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(tags[0].name, "IEEE Float");
    // An extensible record of the later formats.
    EXPECT_EQ(tags[0].formatSize, 40u);
    // Must equal the number of entries Formats returns for the tag, checked below.
    EXPECT_EQ(tags[0].standardFormats, 56u);
    // 40 bytes are the 18 of WAVEFORMATEX and the 22 of the extensible extension.
    EXPECT_EQ(driver->MaxFormatSize(), 40u);

    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_IEEE_FLOAT, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 56u);
    // Keeps the 32-bit mono and stereo formats only. Without the cut the loop below would read
    // past the eight rates, since entry 16 asks for rates[8].
    formats.resize(16);
    EXPECT_EQ(formats[0].name, "8.000 kHz, 32 Bit, Mono");
    EXPECT_EQ(formats[11].name, "44.100 kHz, 32 Bit, Stereo");
    EXPECT_EQ(formats[15].name, "96.000 kHz, 32 Bit, Stereo");
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Even entries are mono and odd ones stereo, two for each rate: entry 11 is rates[5],
        // 44100 Hz, with 11 % 2 + 1 = 2 channels.
        const auto channels = static_cast<uint16_t>(i % 2 + 1);
        EXPECT_EQ(formats[i].record, FloatRecord(rates[i / 2], channels)) << i;
        EXPECT_EQ(ReadWaveFormat(formats[i].record).nBlockAlign, 4 * channels);
        EXPECT_EQ(ReadWaveFormat(formats[i].record).cbSize, 0);
    }
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_PCM, formats), ACMERR_NOTPOSSIBLE);
}

TEST(FloatDriver, ListsTheLaterFormatsAfterTheFirstGrid) {
    std::vector<FormatInfo> formats;
    ASSERT_EQ(MakeFloatDriver()->Formats(WAVE_FORMAT_IEEE_FLOAT, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 56u);
    struct Case {
        std::size_t index;
        const char* name;
        std::vector<uint8_t> record;
    };
    // Entries 16 to 31 repeat the first sixteen at 64 bits, so 96 kHz stereo moves from 15 to 31.
    // From 44 on, the entries checked have more than two channels and are extensible, with one
    // mask bit for each channel: 0x33 has four, 0x3F six and 0x63F eight.
    const Case cases[] = {
        {16, "8.000 kHz, 64 Bit, Mono", FloatRecord(8000, 1, 64)},
        {31, "96.000 kHz, 64 Bit, Stereo", FloatRecord(96000, 2, 64)},
        {32, "88.200 kHz, 32 Bit, Mono", FloatRecord(88200, 1)},
        {43, "192.000 kHz, 64 Bit, Stereo", FloatRecord(192000, 2, 64)},
        {44, "44.100 kHz, 32 Bit, Quad", ExtensibleRecord(44100, 4, 32, 32, 0x33, 3)},
        {49, "44.100 kHz, 64 Bit, 7.1", ExtensibleRecord(44100, 8, 64, 64, 0x63F, 3)},
        {51, "48.000 kHz, 32 Bit, 5.1", ExtensibleRecord(48000, 6, 32, 32, 0x3F, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formats[c.index].name, c.name);
        EXPECT_EQ(formats[c.index].record, c.record);
    }
}

// Float takes every rate: the suggestion keeps the source's, mono or stereo.
TEST(FloatDriver, SuggestsTheSourcesRateForPcmOnly) {
    struct Case {
        std::vector<uint8_t> source;
        uint32_t rate;
        uint16_t channels;
    };
    // The source's width does not matter, as 8, 16, 24 and 32 bits all lead to 32-bit float. Six
    // channels come back as two, while one and two are kept.
    const Case cases[] = {
        {PcmRecord(44100, 2, 16), 44100, 2},   {PcmRecord(96000, 1, 24), 96000, 1},
        {PcmRecord(8000, 1, 8), 8000, 1},      {PcmRecord(37800, 1, 16), 37800, 1},
        {PcmRecord(9512, 2, 16), 9512, 2},     {PcmRecord(24000, 2, 16), 24000, 2},
        {PcmRecord(192000, 2, 32), 192000, 2}, {PcmRecord(48000, 6, 16), 48000, 2},
    };
    const auto driver = MakeFloatDriver();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels);
        const auto s = driver->Suggest(c.source);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].record, FloatRecord(c.rate, c.channels));
        EXPECT_EQ(s[0].name, SampleFormatName(c.rate, 32, c.channels));
    }
    // No suggestion is an empty list. Extensible PCM gets none either, although the conversion
    // test below opens an extensible 24-bit source. The last two records have no channels, or are
    // too short for the fixed fields.
    EXPECT_TRUE(driver->Suggest(FloatRecord(44100, 2)).empty());
    EXPECT_TRUE(driver->Suggest(ExtensibleRecord(44100, 2, 16, 16, 3)).empty());
    EXPECT_TRUE(driver->Suggest(PcmRecord(44100, 0, 16)).empty());
    EXPECT_TRUE(driver->Suggest(std::vector<uint8_t>(10)).empty());
}

TEST(FloatDriver, RefusesWhatItCannotConvertAndOpensTheRest) {
    // 16 bytes end after the bits per sample and lack only cbSize, which is still enough to
    // convert from or to.
    auto shortFloat = FloatRecord(44100, 2);
    shortFloat.resize(16);
    // 30 bytes end inside the subformat GUID, which starts at byte 24, so the tag it carries
    // cannot be read whole.
    auto cutExtensible = ExtensibleRecord(44100, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT);
    cutExtensible.resize(30);
    // The fixed part of an extensible record alone: no valid bits to read.
    auto extensibleFmt18 = FloatRecord(44100, 2);
    // Only the tag changes: the record now claims to be extensible while its cbSize is still 0.
    WriteLE16(extensibleFmt18, 0, WAVE_FORMAT_EXTENSIBLE);
    auto extensibleFmt16 = extensibleFmt18;
    extensibleFmt16.resize(16);
    // 14 bytes also lose the bits per sample, so the sample width is unknown.
    auto tinyFloat = FloatRecord(44100, 2);
    tinyFloat.resize(14);
    const auto f32 = FloatRecord(44100, 2);
    const auto s16 = PcmRecord(44100, 2, 16);
    // Every case that converts keeps the rate and channel count and has float on at least one
    // side, so s16 to s16 is refused while float to float is taken. The block align must be
    // channels times bytes per sample: stereo 32-bit float needs 2 * 4 = 8, so 4 is refused, and
    // stereo s16 needs 4, so 2 is.
    const test::ConversionCase cases[] = {
        {"float to s16", f32, s16, true},
        {"float to u8", f32, PcmRecord(44100, 2, 8), true},
        {"float to s24", f32, PcmRecord(44100, 2, 24), true},
        {"float to s32", f32, PcmRecord(44100, 2, 32), true},
        {"double to s16", FloatRecord(44100, 2, 64), s16, true},
        {"float of 16 bytes", shortFloat, s16, true},
        {"extensible float", ExtensibleRecord(44100, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT), s16,
         true},
        {"six channels", FloatRecord(48000, 6), PcmRecord(48000, 6, 16), true},
        {"an unusual rate", FloatRecord(37800, 1), PcmRecord(37800, 1, 16), true},
        {"s16 to float", s16, f32, true},
        {"u8 to float", PcmRecord(8000, 1, 8), FloatRecord(8000, 1), true},
        {"s24 to float", PcmRecord(44100, 2, 24), f32, true},
        {"s32 to float", PcmRecord(44100, 2, 32), f32, true},
        {"extensible s24 to float", ExtensibleRecord(44100, 2, 24, 24, 3), f32, true},
        {"s16 to float of 16 bytes", s16, shortFloat, true},
        {"float to another rate", f32, PcmRecord(48000, 2, 16), false},
        {"float to mono", f32, PcmRecord(44100, 1, 16), false},
        {"s16 to float of other channels", PcmRecord(44100, 1, 16), f32, false},
        {"s16 to float of another rate", s16, FloatRecord(22050, 2), false},
        {"float to float", f32, f32, true},
        {"s16 to s16", s16, s16, false},
        {"s16 to double", s16, FloatRecord(44100, 2, 64), true},
        {"s16 to extensible float", s16,
         ExtensibleRecord(44100, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT), true},
        {"float to extensible s16", f32, ExtensibleRecord(44100, 2, 16, 16, 3), true},
        {"double to float", FloatRecord(44100, 2, 64), f32, true},
        {"float to double", f32, FloatRecord(44100, 2, 64), true},
        {"Ambisonic B-format float", test::AmbisonicRecord(48000, 4, 32, WAVE_FORMAT_IEEE_FLOAT),
         PcmRecord(48000, 4, 24), true},
        {"12-bit PCM to float", PcmRecord(8000, 1, 12, WAVE_FORMAT_PCM, 2), FloatRecord(8000, 1),
         true},
        {"64-bit PCM to float", PcmRecord(8000, 1, 64), FloatRecord(8000, 1), false},
        {"float to float of another rate", f32, FloatRecord(48000, 2), false},
        {"float to extensible float of fewer valid bits", f32,
         ExtensibleRecord(44100, 2, 32, 24, 3, WAVE_FORMAT_IEEE_FLOAT), false},
        {"float to s12", f32, PcmRecord(44100, 2, 12), false},
        {"16-bit float", FloatRecord(44100, 2, 16), s16, false},
        {"extensible float cut short", cutExtensible, s16, false},
        {"extensible of 16 bytes", extensibleFmt16, s16, false},
        {"extensible of 18 bytes without its extension", extensibleFmt18, s16, false},
        {"extensible float of more valid bits", ExtensibleRecord(44100, 2, 32, 33, 3, 3), s16,
         false},
        {"extensible u-law", ExtensibleRecord(8000, 1, 8, 8, 4, WAVE_FORMAT_MULAW),
         PcmRecord(8000, 1, 16), false},
        {"record of 14 bytes", tinyFloat, s16, false},
        {"float block align wrong", PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT, 4), s16, false},
        {"destination block align wrong", f32, PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 2), false},
        {"no channels", FloatRecord(44100, 0), PcmRecord(44100, 0, 16), false},
        {"rate 0", FloatRecord(0, 2), PcmRecord(0, 2, 16), false},
        {"s16 of rate 0 to float", PcmRecord(0, 2, 16), FloatRecord(0, 2), false},
    };
    // The temporary driver lives until the end of this statement, so the reference stays valid for
    // the whole table.
    test::ExpectConversions(*MakeFloatDriver(), cases);
}

} // namespace
} // namespace sonabrix
