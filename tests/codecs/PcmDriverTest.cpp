/*
 * Drives the PCM driver through its public calls: describing itself, listing formats, suggesting a
 * destination, and accepting or refusing a pair of formats. Formats travel as raw byte records
 * built by the test kit and are compared whole, so a wrong derived field fails as surely as a
 * wrong rate. The two listing tests split one list of 112 entries between them, the first taking
 * entries 0 to 31 and the second sampling those from 32 on. The last test runs a table of pairs
 * through both the query and the actual opening. The tests share no state.
 */
#include "codecs/pcm/PcmDriver.h"

#include <gtest/gtest.h>
#include <set>

#include "DriverTestKit.h"
#include "PcmTestKit.h"
#include "codecs/BuiltInDrivers.h"

namespace sonabrix {
namespace {

using test::AmbisonicRecord;
using test::ExtensibleRecord;
using test::PcmRecord;

TEST(PcmDriver, IsTheFirstBuiltInDriverAndNamesItself) {
    const auto drivers = MakeBuiltInDrivers();
    ASSERT_FALSE(drivers.empty());
    // The cast gives null for any other driver type, so this pins the driver's place in the list
    // as well as its presence. It must follow the check for an empty list, since front() needs an
    // element.
    ASSERT_NE(dynamic_cast<const PcmDriver*>(drivers.front().get()), nullptr);
    DriverTexts texts;
    ASSERT_EQ(drivers.front()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "Microsoft PCM Converter");
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CONVERTER);
    EXPECT_NE(texts.licensing.find("LGPL"), std::string::npos);
    test::ExpectTextsFitTheirAreas(texts);
}

TEST(PcmDriver, ListsThirtyTwoStandardFormatsByRateThenBitsThenChannels) {
    const PcmDriver driver;
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver.FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_PCM);
    EXPECT_EQ(tags[0].name, "PCM");
    // An extensible record of the later formats.
    EXPECT_EQ(tags[0].formatSize, 40u);
    // The count is the sum of four blocks: 32 entries of 8 and 16 bits, 32 of 24 and 32 bits at
    // the same rates, 24 mono and stereo entries at higher rates, and 24 with four, six or eight
    // channels.
    EXPECT_EQ(tags[0].standardFormats, 112u);
    // 18 bytes of WAVEFORMATEX plus the 22 bytes of the extensible part. A buffer of this size has
    // to hold the largest record the driver lists.
    EXPECT_EQ(driver.MaxFormatSize(), 40u);

    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver.Formats(WAVE_FORMAT_PCM, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 112u);
    // Keeps just the first grid, so that the loop below, which runs to formats.size(), stays
    // inside the eight rates.
    formats.resize(32);
    EXPECT_EQ(formats[0].name, "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(formats[1].name, "8.000 kHz, 8 Bit, Stereo");
    EXPECT_EQ(formats[2].name, "8.000 kHz, 16 Bit, Mono");
    EXPECT_EQ(formats[7].name, "11.025 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[23].name, "44.100 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[31].name, "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[23].record, PcmRecord(44100, 2, 16));
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // The index is read as rate, then bits, then channels, with channels changing fastest. For
        // 23, 23 / 4 is 5, so 44100 Hz; 23 % 4 is 3, so 16 bits; 23 % 2 + 1 is 2, so stereo, which
        // agrees with the name checked above.
        const uint16_t bits = i % 4 < 2 ? 8 : 16;
        const auto channels = static_cast<uint16_t>(i % 2 + 1);
        EXPECT_EQ(formats[i].record, PcmRecord(rates[i / 4], channels, bits)) << i;
    }

    EXPECT_EQ(driver.Formats(WAVE_FORMAT_IEEE_FLOAT, formats), ACMERR_NOTPOSSIBLE);
}

TEST(PcmDriver, ListsTheLaterFormatsAfterTheFirstGrid) {
    const PcmDriver driver;
    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver.Formats(WAVE_FORMAT_PCM, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 112u);
    struct Case {
        std::size_t index;
        const char* name;
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
        uint32_t mask; // 0 for a plain record
    };
    // Indexes mark the edges of each block, so an entry inserted or moved shifts a later case.
    // From 88 on, each rate has 12 entries, four depths by three layouts: 48 kHz starts at 100,
    // its 24-bit group at 106, and 5.1 is second in the group, giving 107.
    const Case cases[] = {
        {32, "8.000 kHz, 24 Bit, Mono", 8000, 1, 24, 0x4},
        {35, "8.000 kHz, 32 Bit, Stereo", 8000, 2, 32, 0x3},
        {63, "96.000 kHz, 32 Bit, Stereo", 96000, 2, 32, 0x3},
        {64, "88.200 kHz, 8 Bit, Mono", 88200, 1, 8, 0},
        {67, "88.200 kHz, 16 Bit, Stereo", 88200, 2, 16, 0},
        {87, "192.000 kHz, 32 Bit, Stereo", 192000, 2, 32, 0x3},
        {88, "44.100 kHz, 8 Bit, Quad", 44100, 4, 8, 0x33},
        {91, "44.100 kHz, 16 Bit, Quad", 44100, 4, 16, 0x33},
        {95, "44.100 kHz, 24 Bit, 5.1", 44100, 6, 24, 0x3F},
        {96, "44.100 kHz, 24 Bit, 7.1", 44100, 8, 24, 0x63F},
        {97, "44.100 kHz, 32 Bit, Quad", 44100, 4, 32, 0x33},
        {107, "48.000 kHz, 24 Bit, 5.1", 48000, 6, 24, 0x3F},
        {108, "48.000 kHz, 24 Bit, 7.1", 48000, 8, 24, 0x63F},
        {111, "48.000 kHz, 32 Bit, 7.1", 48000, 8, 32, 0x63F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& f = formats[c.index];
        EXPECT_EQ(f.name, c.name);
        // The mask also picks the record type. Mono and stereo stay plain at 8 and 16 bits, while
        // greater depths, and more than two channels at any depth, must be listed as extensible
        // records with their speaker mask.
        EXPECT_EQ(f.record, c.mask == 0
                                ? PcmRecord(c.rate, c.channels, c.bits)
                                : ExtensibleRecord(c.rate, c.channels, c.bits, c.bits, c.mask));
        EXPECT_TRUE(driver.CanConvert(PcmRecord(44100, 2, 16), f.record));
    }
    // Every name is listed once.
    std::set<std::string> names;
    for (const auto& f : formats) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
    }
}

TEST(PcmDriver, SuggestsSixteenBitsAtTheSourceRateAndChannels) {
    const PcmDriver driver;
    // An ASSERT cannot be used in a lambda that returns a value, so a wrong count is only
    // recorded. The blank FormatInfo then makes the later comparisons fail instead of reading s[0]
    // of an empty result.
    const auto one = [&](const std::vector<uint8_t>& source) {
        const auto s = driver.Suggest(source);
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? FormatInfo{} : s[0];
    };
    const auto mono = one(PcmRecord(44100, 1, 8));
    EXPECT_EQ(mono.record, PcmRecord(44100, 1, 16));
    EXPECT_EQ(mono.name, "44.100 kHz, 16 Bit, Mono");
    // 37800 Hz is not among the listed rates, so the suggestion and its name have to come from the
    // source's own fields rather than from a lookup in the list.
    const auto odd = one(PcmRecord(37800, 2, 24));
    EXPECT_EQ(odd.record, PcmRecord(37800, 2, 16));
    EXPECT_EQ(odd.name, "37.800 kHz, 16 Bit, Stereo");
    // The suggestion is a plain record even for an extensible source, so the speaker mask is lost
    // and the name says 6 Channels where the list would say 5.1.
    const auto six = one(ExtensibleRecord(48000, 6, 24, 24, 0x3F));
    EXPECT_EQ(six.record, PcmRecord(48000, 6, 16));
    EXPECT_EQ(six.name, "48.000 kHz, 16 Bit, 6 Channels");

    // An empty result is the answer both for a foreign tag and for a malformed PCM record; in the
    // second, two 16-bit channels need a block align of 4, not 2.
    EXPECT_TRUE(driver.Suggest(PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT)).empty());
    EXPECT_TRUE(driver.Suggest(PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 2)).empty());
}

TEST(PcmDriver, RefusesWhatItCannotConvertAndOpensTheRest) {
    // Each damaged record is made by editing a valid one, so that a single defect explains the
    // refusal. Cutting 40 bytes to 30 ends the record inside its extensible part.
    auto shortExtensible = ExtensibleRecord(44100, 2, 16, 16, 3);
    shortExtensible.resize(30);
    auto smallCbSize = ExtensibleRecord(44100, 2, 16, 16, 3);
    // Byte 16 is the low byte of cbSize, which follows the 16 bytes of the basic fields. The
    // record keeps its full length, so only the declared size is too small.
    smallCbSize[16] = 20;
    auto shortPcm = PcmRecord(44100, 2, 16);
    // 14 bytes end just before the bits per sample field, so the depth is unknown. A record of 16
    // bytes has it and lacks only cbSize, which is why that case is accepted.
    shortPcm.resize(14);
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
        bool converts;
    };
    const auto s16 = PcmRecord(44100, 2, 16);
    // Rates must lie in 1000 to 768000 Hz only when they differ; 500 Hz to 500 Hz passes because
    // nothing is resampled. A source's block align may cover several whole frames: with 4-byte
    // frames 8 passes and 6 does not. Sources may have odd depths such as 5, 12 or 20 bits, but
    // destinations may not. Nine channels are accepted only when the count stays the same.
    const Case cases[] = {
        {"s16 stereo to u8 mono", s16, PcmRecord(44100, 1, 8), true},
        {"s32 to s16", PcmRecord(44100, 2, 32), s16, true},
        {"six channels to six", PcmRecord(44100, 6, 16), PcmRecord(44100, 6, 16), true},
        {"six channels to stereo", PcmRecord(44100, 6, 24), s16, true},
        {"extensible with any mask", ExtensibleRecord(44100, 2, 24, 24, 0x30), s16, true},
        {"16-bit record of only 16 bytes", std::vector(s16.begin(), s16.begin() + 16), s16, true},
        {"an unusual rate kept", PcmRecord(500, 1, 16), PcmRecord(500, 1, 8), true},
        {"resampling at the range limits", PcmRecord(768000, 1, 16), PcmRecord(1000, 1, 16), true},
        {"24-bit destination", s16, PcmRecord(44100, 2, 24), true},
        {"32-bit destination", s16, PcmRecord(44100, 2, 32), true},
        {"mono to six channels", PcmRecord(44100, 1, 16), PcmRecord(44100, 6, 16), true},
        {"six to four channels", PcmRecord(44100, 6, 16), PcmRecord(44100, 4, 16), true},
        {"float source", PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), s16, false},
        {"float destination", s16, PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), false},
        {"extensible destination", s16, ExtensibleRecord(44100, 2, 16, 16, 3), true},
        {"extensible float subformat",
         ExtensibleRecord(44100, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT), s16, false},
        {"extensible record cut short", shortExtensible, s16, false},
        {"extensible cbSize below 22", smallCbSize, s16, false},
        {"more valid bits than the container", ExtensibleRecord(44100, 2, 16, 24, 3), s16, false},
        {"record of 14 bytes", shortPcm, s16, false},
        {"12-bit source", PcmRecord(44100, 2, 12, WAVE_FORMAT_PCM, 4), s16, true},
        {"source block align wrong", PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 2), s16, false},
        {"destination block align wrong", s16, PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 3), false},
        {"no channels", PcmRecord(44100, 0, 16), PcmRecord(44100, 1, 16), false},
        {"source rate 0", PcmRecord(0, 2, 16), PcmRecord(0, 2, 16), false},
        {"destination rate 0", s16, PcmRecord(0, 2, 16), false},
        {"resampling to 999 Hz", s16, PcmRecord(999, 2, 16), false},
        {"resampling from 768001 Hz", PcmRecord(768001, 2, 16), s16, false},
        {"5 bits in a byte", PcmRecord(8000, 1, 5, WAVE_FORMAT_PCM, 1), s16, true},
        {"20 bits in three bytes", PcmRecord(8000, 2, 20, WAVE_FORMAT_PCM, 6), s16, true},
        {"64-bit source", PcmRecord(8000, 2, 64), s16, true},
        {"block align of two frames", PcmRecord(8000, 2, 16, WAVE_FORMAT_PCM, 8), s16, true},
        {"block align of no whole frames", PcmRecord(8000, 2, 16, WAVE_FORMAT_PCM, 6), s16, false},
        {"20 valid bits of 24", ExtensibleRecord(48000, 2, 24, 20, 3), s16, true},
        {"Ambisonic B-format PCM", AmbisonicRecord(48000, 4, 16, WAVE_FORMAT_PCM), s16, true},
        {"Ambisonic B-format float", AmbisonicRecord(48000, 4, 32, WAVE_FORMAT_IEEE_FLOAT), s16,
         false},
        {"33 bits", PcmRecord(8000, 1, 33, WAVE_FORMAT_PCM, 5), s16, false},
        {"48 bits", PcmRecord(8000, 1, 48), s16, false},
        {"extensible of 12 bits", ExtensibleRecord(8000, 1, 12, 12, 4), s16, false},
        {"24 bits in 4-byte frames", PcmRecord(8000, 1, 24, WAVE_FORMAT_PCM, 4), s16, false},
        {"64-bit destination", s16, PcmRecord(44100, 2, 64), false},
        {"12-bit destination", s16, PcmRecord(44100, 2, 12, WAVE_FORMAT_PCM, 4), false},
        {"destination of fewer valid bits", s16, ExtensibleRecord(44100, 2, 24, 20, 3), false},
        {"six to eight channels", PcmRecord(48000, 6, 24), PcmRecord(48000, 8, 24), true},
        {"mono to nine channels", PcmRecord(48000, 1, 16), PcmRecord(48000, 9, 16), false},
        {"nine channels to themselves", PcmRecord(48000, 9, 16), PcmRecord(48000, 9, 16), true},
        {"any rate by its fields", s16, PcmRecord(37000, 8, 24), true},
    };
    const PcmDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver.CanConvert(c.source, c.destination), c.converts);
        // The query and the opening must agree on every row, with null as the refusal, so a rule
        // changed in one has to change in the other.
        EXPECT_EQ(driver.OpenConversion(c.source, c.destination) != nullptr, c.converts);
    }
}

} // namespace
} // namespace sonabrix
