/*
 * Pins the exact text of format names, first for the parts and the plain sample format, then for
 * names that know surround layouts; the driver tests build some of their expected names with these
 * same functions.
 */
#include <sonabrix/Names.h>

#include <gtest/gtest.h>

namespace sonabrix {
namespace {

// Rates keep all three decimals without rounding, so 37801 gives 37.801, and a rate below 1000
// gets a leading zero.
TEST(FormatNames, RatesHaveThreeDecimalsAndChannelsTheirWord) {
    EXPECT_EQ(RateText(8000), "8.000 kHz");
    EXPECT_EQ(RateText(11025), "11.025 kHz");
    EXPECT_EQ(RateText(22050), "22.050 kHz");
    EXPECT_EQ(RateText(768000), "768.000 kHz");
    EXPECT_EQ(RateText(999), "0.999 kHz");
    EXPECT_EQ(RateText(37801), "37.801 kHz");
    EXPECT_EQ(ChannelText(1), "Mono");
    EXPECT_EQ(ChannelText(2), "Stereo");
    EXPECT_EQ(ChannelText(6), "6 Channels");
    EXPECT_EQ(SampleFormatName(44100, 32, 2), "44.100 kHz, 32 Bit, Stereo");
    EXPECT_EQ(SampleFormatName(8000, 8, 1), "8.000 kHz, 8 Bit, Mono");
}

// A count with no layout name, such as 3, falls back to the plain channel wording.
TEST(FormatNames, SurroundLayoutsHaveTheirNames) {
    const struct {
        uint32_t rate;
        uint32_t bits;
        uint32_t channels;
        const char* name;
    } cases[] = {
        {48000, 24, 6, "48.000 kHz, 24 Bit, 5.1"},
        {44100, 16, 4, "44.100 kHz, 16 Bit, Quad"},
        {48000, 32, 8, "48.000 kHz, 32 Bit, 7.1"},
        {192000, 24, 2, "192.000 kHz, 24 Bit, Stereo"},
        {88200, 64, 1, "88.200 kHz, 64 Bit, Mono"},
        {44100, 16, 3, "44.100 kHz, 16 Bit, 3 Channels"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutFormatName(c.rate, c.bits, c.channels), c.name);
    }
}

} // namespace
} // namespace sonabrix
