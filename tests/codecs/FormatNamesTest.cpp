#include <sonabrix/Names.h>

#include <gtest/gtest.h>

namespace sonabrix {
namespace {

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

} // namespace
} // namespace sonabrix
