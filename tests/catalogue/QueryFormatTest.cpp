/*
 * Runs a table of format queries through QueryFormat and checks the fields of the WAVEFORMATEX
 * that comes back. Tag, channels and bits keep their low 16 bits, block align is channels times
 * bits over eight, and bytes per second is the rounded block align times the rate. The rows probe
 * rounding, saturation and negative input.
 */
#include "catalogue/QueryFormat.h"

#include <gtest/gtest.h>

namespace sonabrix {
namespace {

TEST(QueryFormat, IsBuiltFromTheQueryWithoutOverflow) {
    // Halves round to the even neighbour, so 12 and 20 bits in mono both give a block align of 2.
    // With 64 bits, 8191 channels give 65528, which still fits 16 bits, while 8193 would give
    // 65544 and stop at 65535.
    const struct {
        FormatQueryRecord query;
        uint16_t tag, channels;
        uint32_t rate, avg;
        uint16_t align, bits;
    } cases[] = {
        {{1, 44100, 2, 16, 0}, 1, 2, 44100, 176400, 4, 16},
        {{0x12345, 8000, 1, 0x10008, 0}, 0x2345, 1, 8000, 8000, 1, 8}, // low 16 bits
        {{1, 8000, 1, 12, 0}, 1, 1, 8000, 16000, 2, 12},               // 1.5 rounds to 2
        {{1, 8000, 1, 4, 0}, 1, 1, 8000, 0, 0, 4},                     // 0.5 rounds to 0
        {{1, 8000, 1, 20, 0}, 1, 1, 8000, 16000, 2, 20},               // 2.5 rounds to 2
        {{1, 8000, 3, 4, 0}, 1, 3, 8000, 16000, 2, 4},                 // 1.5 rounds to 2
        {{0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        // Absurd counts saturate block align and bytes per second.
        {{1, 2147483647, 32767, 32767, 0}, 1, 32767, 2147483647, 4294967295u, 65535, 32767},
        {{1, 44100, 8191, 64, 0}, 1, 8191, 44100, 65528u * 44100u, 65528, 64},
        {{1, 44100, 8193, 64, 0}, 1, 8193, 44100, 65535u * 44100u, 65535, 64},
        // Negative channels, bits or rate give no block align or bytes per second.
        {{1, 44100, -2, 16, 0}, 1, 0xFFFE, 44100, 0, 0, 16},
        {{1, 44100, 2, static_cast<int32_t>(0xFFFF8000u), 0}, 1, 2, 44100, 0, 0, 0x8000},
        {{1, -1, 2, 16, 0}, 1, 2, 0xFFFFFFFFu, 0, 4, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.query.QueryFormatTag << " " << c.query.QuerySampleRate << " "
                     << c.query.QueryChannels << " " << c.query.QueryBits);
        const WAVEFORMATEX w = QueryFormat(c.query);
        EXPECT_EQ(w.wFormatTag, c.tag);
        EXPECT_EQ(w.nChannels, c.channels);
        EXPECT_EQ(w.nSamplesPerSec, c.rate);
        EXPECT_EQ(w.nAvgBytesPerSec, c.avg);
        EXPECT_EQ(w.nBlockAlign, c.align);
        EXPECT_EQ(w.wBitsPerSample, c.bits);
        EXPECT_EQ(w.cbSize, 0);
    }
}

} // namespace
} // namespace sonabrix
