// RIFX decodes as sox decodes it (libsndfile where sox cannot read it: a sub-format GUID
// stored big-endian): ffmpeg reads RIFX samples as little-endian, or refuses the file. (RF64,
// BW64 and streamed files are PCM and float fixtures like any other, checked against ffmpeg, or
// sox above 16 bits, by the PCM and float interop tests.)
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

bool IsFloat(const test::ManifestRow& row) {
    return row["wFormatTag"] == "3" ||
           (row["wFormatTag"] == "65534" && row["ext_subformat"] == "3");
}

// Every RIFX fixture: our decode is its reference tool's, sample for sample; float within 1
// LSB, as sox rounds halves up where we round them to even.
TEST(FormsInterop, RifxFixturesDecodeAsTheirReferenceDecodesThem) {
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept" || row["form"] != "RIFX") {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        const auto ours = test::AsSamples(test::OurDecode(path));
        const auto theirs = test::AsSamples(
            row["ref_tool"] == "libsndfile" ? test::SndfileDecode(path) : test::SoxDecode(path));
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_EQ(static_cast<int64_t>(ours.size()), row.Int("frames") * row.Int("channels"));
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        }
        EXPECT_LE(worst, IsFloat(row) ? 1 : 0);
        ++checked;
    }
    EXPECT_GE(checked, 7);
}

} // namespace
} // namespace sonabrix
