/*
 * Checks the PCM format record byte by byte and field by field, and the cutting of text at its
 * first NUL.
 */
#include <gtest/gtest.h>

#include <sonabrix/Names.h>

#include "fileio/PcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

TEST(MakePCMFormat, RecordBytes) {
    // The fields are little-endian: 44100 is 0xAC44, and 44100 * 4 = 176400 is 0x2B110, stored as
    // 10 B1 02 00.
    const PcmFormatBytes expected = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1,
                                     2, 0, 4, 0, 16,   0,    0, 0, 0,    0};
    EXPECT_EQ(MakePCMFormat(44100, 2, 16), expected);
}

TEST(MakePCMFormat, BlockAlignRoundsHalfToEven) {
    // The alignment is channels * bits / 8: 1.5 (1x12) and 2.5 (5x4) both become 2, and 0.5 (1x4)
    // becomes 0. The byte rate is the sample rate times this rounded value, so 1x4 has a rate of 0
    // as well.
    const struct {
        int32_t rate;
        int16_t channels, bits;
        uint16_t align;
        uint32_t avg;
    } cases[] = {
        {8000, 1, 8, 1, 8000},
        {44100, 2, 16, 4, 176400},
        {48000, 2, 24, 6, 288000},
        {8000, 1, 12, 2, 16000},
        {8000, 5, 4, 2, 16000},
        {8000, 3, 4, 2, 16000},
        {8000, 1, 4, 0, 0},
        {96000, 6, 32, 24, 2304000},
        {0x7FFFFFFF, 255, 32, 1020, 0xFFFFFFFFu}, // saturated, never wrapped
    };
    for (const auto& c : cases) {
        const auto w = ReadWaveFormat(MakePCMFormat(c.rate, c.channels, c.bits));
        EXPECT_EQ(w.wFormatTag, 1);
        EXPECT_EQ(w.nChannels, c.channels);
        EXPECT_EQ(w.nBlockAlign, c.align) << c.channels << "x" << c.bits;
        EXPECT_EQ(w.nAvgBytesPerSec, c.avg) << c.channels << "x" << c.bits;
        EXPECT_EQ(w.wBitsPerSample, c.bits);
        EXPECT_EQ(w.cbSize, 0);
    }
}

TEST(TrimAtNul, CutsAtTheFirstNul) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after an embedded NUL; a plain literal would end there and
    // leave nothing to cut.
    const struct {
        std::string in, out;
    } cases[] = {
        {"PCM", "PCM"}, {"PCM\0\0\0"s, "PCM"}, {"\0PCM"s, ""}, {"a\0b\0"s, "a"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimAtNul(c.in), c.out);
    }
}

} // namespace
} // namespace sonabrix
