#include "codecs/pcm/PcmDriver.h"

#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "PcmTestKit.h"
#include "codecs/BuiltInDrivers.h"

namespace sonabrix {
namespace {

using test::ExtensibleRecord;
using test::PcmRecord;

TEST(PcmDriver, IsTheFirstBuiltInDriverAndNamesItself) {
    const auto drivers = MakeBuiltInDrivers();
    ASSERT_FALSE(drivers.empty());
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
    EXPECT_EQ(tags[0].formatSize, 18u);
    EXPECT_EQ(tags[0].standardFormats, 32u);
    EXPECT_EQ(driver.MaxFormatSize(), 18u);

    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver.Formats(WAVE_FORMAT_PCM, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 32u);
    EXPECT_EQ(formats[0].name, "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(formats[1].name, "8.000 kHz, 8 Bit, Stereo");
    EXPECT_EQ(formats[2].name, "8.000 kHz, 16 Bit, Mono");
    EXPECT_EQ(formats[7].name, "11.025 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[23].name, "44.100 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[31].name, "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(formats[23].record, PcmRecord(44100, 2, 16));
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const uint16_t bits = i % 4 < 2 ? 8 : 16;
        const auto channels = static_cast<uint16_t>(i % 2 + 1);
        EXPECT_EQ(formats[i].record, PcmRecord(rates[i / 4], channels, bits)) << i;
    }

    EXPECT_EQ(driver.Formats(WAVE_FORMAT_IEEE_FLOAT, formats), ACMERR_NOTPOSSIBLE);
}

TEST(PcmDriver, SuggestsSixteenBitsAtTheSourceRateAndChannels) {
    const PcmDriver driver;
    const auto one = [&](const std::vector<uint8_t>& source) {
        const auto s = driver.Suggest(source);
        EXPECT_EQ(s.size(), 1u);
        return s.empty() ? FormatInfo{} : s[0];
    };
    const auto mono = one(PcmRecord(44100, 1, 8));
    EXPECT_EQ(mono.record, PcmRecord(44100, 1, 16));
    EXPECT_EQ(mono.name, "44.100 kHz, 16 Bit, Mono");
    const auto odd = one(PcmRecord(37800, 2, 24));
    EXPECT_EQ(odd.record, PcmRecord(37800, 2, 16));
    EXPECT_EQ(odd.name, "37.800 kHz, 16 Bit, Stereo");
    const auto six = one(ExtensibleRecord(48000, 6, 24, 24, 0x3F));
    EXPECT_EQ(six.record, PcmRecord(48000, 6, 16));
    EXPECT_EQ(six.name, "48.000 kHz, 16 Bit, 6 Channels");

    EXPECT_TRUE(driver.Suggest(PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT)).empty());
    EXPECT_TRUE(driver.Suggest(PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 2)).empty());
}

TEST(PcmDriver, RefusesWhatItCannotConvertAndOpensTheRest) {
    auto shortExtensible = ExtensibleRecord(44100, 2, 16, 16, 3);
    shortExtensible.resize(30);
    auto smallCbSize = ExtensibleRecord(44100, 2, 16, 16, 3);
    smallCbSize[16] = 20;
    auto shortPcm = PcmRecord(44100, 2, 16);
    shortPcm.resize(14);
    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
        bool converts;
    };
    const auto s16 = PcmRecord(44100, 2, 16);
    const Case cases[] = {
        {"s16 stereo to u8 mono", s16, PcmRecord(44100, 1, 8), true},
        {"s32 to s16", PcmRecord(44100, 2, 32), s16, true},
        {"six channels to six", PcmRecord(44100, 6, 16), PcmRecord(44100, 6, 16), true},
        {"six channels to stereo", PcmRecord(44100, 6, 24), s16, true},
        {"extensible with any mask", ExtensibleRecord(44100, 2, 24, 24, 0x30), s16, true},
        {"16-bit record of only 16 bytes", std::vector(s16.begin(), s16.begin() + 16), s16, true},
        {"an unusual rate kept", PcmRecord(500, 1, 16), PcmRecord(500, 1, 8), true},
        {"resampling at the range limits", PcmRecord(768000, 1, 16), PcmRecord(1000, 1, 16), true},
        {"24-bit destination", s16, PcmRecord(44100, 2, 24), false},
        {"32-bit destination", s16, PcmRecord(44100, 2, 32), false},
        {"mono to six channels", PcmRecord(44100, 1, 16), PcmRecord(44100, 6, 16), false},
        {"six to four channels", PcmRecord(44100, 6, 16), PcmRecord(44100, 4, 16), false},
        {"float source", PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), s16, false},
        {"float destination", s16, PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), false},
        {"extensible destination", s16, ExtensibleRecord(44100, 2, 16, 16, 3), false},
        {"extensible float subformat",
         ExtensibleRecord(44100, 2, 32, 32, 3, WAVE_FORMAT_IEEE_FLOAT), s16, false},
        {"extensible record cut short", shortExtensible, s16, false},
        {"extensible cbSize below 22", smallCbSize, s16, false},
        {"more valid bits than the container", ExtensibleRecord(44100, 2, 16, 24, 3), s16, false},
        {"record of 14 bytes", shortPcm, s16, false},
        {"12-bit source", PcmRecord(44100, 2, 12), s16, false},
        {"source block align wrong", PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 2), s16, false},
        {"destination block align wrong", s16, PcmRecord(44100, 2, 16, WAVE_FORMAT_PCM, 3), false},
        {"no channels", PcmRecord(44100, 0, 16), PcmRecord(44100, 1, 16), false},
        {"source rate 0", PcmRecord(0, 2, 16), PcmRecord(0, 2, 16), false},
        {"destination rate 0", s16, PcmRecord(0, 2, 16), false},
        {"resampling to 999 Hz", s16, PcmRecord(999, 2, 16), false},
        {"resampling from 768001 Hz", PcmRecord(768001, 2, 16), s16, false},
    };
    const PcmDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver.CanConvert(c.source, c.destination), c.converts);
        EXPECT_EQ(driver.OpenConversion(c.source, c.destination) != nullptr, c.converts);
    }
}

} // namespace
} // namespace sonabrix
