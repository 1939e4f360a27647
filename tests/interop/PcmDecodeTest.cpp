#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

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
        const auto expected =
            row.Has("ref_pcm_sha256_sox") ? row["ref_pcm_sha256_sox"] : row["ref_pcm_sha256"];
        EXPECT_EQ(test::Sha256Hex(test::OurDecode(test::Fixture(row["file"]))), expected);
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

} // namespace
} // namespace sonabrix
