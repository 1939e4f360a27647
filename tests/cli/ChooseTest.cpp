/*
 * Drives the --choose option of convert through standard input: a first number picks the tag, a
 * second the format, and input that stops short of both must leave no output file.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using test::RunSonabrix;

std::vector<std::string> ChooseArgs(const test::TempDir& dir) {
    return {"convert", test::Fixture("pcm_s16_stereo_11025.wav"), dir.File("out.wav"), "--choose"};
}

TEST(ChooseOption, TheNumbersReadPickTagAndFormat) {
    test::TempDir dir;
    const auto run = RunSonabrix(ChooseArgs(dir), "1\n32\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("  1) PCM"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("32) 96.000 kHz, 16 Bit, Stereo"), std::string::npos) << run.err;
    // The source runs at 11025 Hz, so 96000 Hz can only come from the choice made.
    EXPECT_EQ(test::ReadWithSoxi(dir.File("out.wav")), (test::SoxiFormat{96000, 2, 16}));
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

TEST(ChooseOption, CancelledConvertsNothing) {
    // The first three inputs give up at the tag, the rest at the format after tag 1: by q, an
    // empty line or end of input.
    for (const char* input : {"q\n", "\n", "", "1\nq\n", "1\n\n", "1\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        test::TempDir dir;
        const auto run = RunSonabrix(ChooseArgs(dir), input);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cancelled: no format chosen"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
    }
}

} // namespace
} // namespace sonabrix
