#include <cstdlib>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

std::vector<int> Int16s(const std::vector<uint8_t>& bytes) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
    }
    return out;
}

// Every PCM fixture (plain and extensible) decodes to the reference tools' bytes: ffmpeg's, or
// sox's where the two differ (24 and 32 bits, which sox rounds as we do and ffmpeg truncates).
TEST(PcmDecode, FixturesMatchTheReferenceDecodes) {
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        const bool pcm = row["wFormatTag"] == "1" ||
                         (row["wFormatTag"] == "65534" && row["ext_subformat"] == "1");
        if (row["expect"] != "accept" || !pcm) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto ours = test::OurDecode(test::Fixture(row["file"]));
        // A RIFX file's reference is sox's decode (ffmpeg reads RIFX samples as little-endian).
        const bool noSoxReference =
            row["form"] != "RIFX" &&
            (row.Int("bits_per_sample") == 64 ||
             (row.Int("bits_per_sample") > 16 && !row.Has("ref_pcm_sha256_sox")));
        if (noSoxReference) {
            // Deeper than 16 bits where sox gives no reference (it does not read 20 valid bits
            // and misreads 64-bit integers): ffmpeg truncates where we round, a step apart.
            const auto theirs = Int16s(test::FfmpegDecode(test::Fixture(row["file"])));
            const auto mine = Int16s(ours);
            ASSERT_EQ(mine.size(), theirs.size());
            for (std::size_t i = 0; i < mine.size(); ++i) {
                ASSERT_LE(std::abs(mine[i] - theirs[i]), 1) << i;
            }
            ++checked;
            continue;
        }
        const auto expected =
            row.Has("ref_pcm_sha256_sox") ? row["ref_pcm_sha256_sox"] : row["ref_pcm_sha256"];
        EXPECT_EQ(test::Sha256Hex(ours), expected);
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

} // namespace
} // namespace sonabrix
