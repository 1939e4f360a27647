#include <gtest/gtest.h>

#include "BadWavInputs.h"
#include "SonabrixRun.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::BadInput;
using test::RunSonabrix;

// Every run is bounded: RunSonabrix stops a program after two minutes, with status 124.
TEST(BadInputCommand, InfoShowsTheHeaderOrTheOpeningError) {
    for (const BadInput& c : test::BadInputs()) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto input = c.make(dir);
        const auto run = RunSonabrix({"info", input.path, "--json"});
        if (c.openError) {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(test::LinesBeginWith(run.ErrLines(), {c.openError->Line() + ": "}));
            EXPECT_EQ(run.out, "");
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto facts = json::parse(run.out);
        EXPECT_EQ(facts["sample_rate"], input.facts.rate);
        EXPECT_EQ(facts["channels"], input.facts.channels);
        EXPECT_EQ(facts["bits_per_sample"], input.facts.bits);
    }
}

TEST(BadInputCommand, ConvertExitsWithItsErrorsAndAFailureLeavesTheDestinationAlone) {
    for (const BadInput& c : test::BadInputs()) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto input = c.make(dir);
        // A destination that is there already: a failed run must leave it as it was.
        const auto out = dir.File("out.wav");
        const std::vector<uint8_t> earlier = test::NoiseBytes(100);
        test::WriteFile(out, earlier);
        const auto run = RunSonabrix({"convert", input.path, out, "--tag", test::kBadInputTag,
                                      "--format", test::kBadInputFormat});
        if (c.openError || c.runError) {
            // The source is opened before the run, to choose the format from its shape: the
            // opening's error, with the path it is about and the reason, is the only one.
            const auto lines =
                c.openError ? std::vector<std::string>{c.openError->Line() + ": " + input.path}
                            : std::vector<std::string>{c.runError->Line()};
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(test::LinesBeginWith(run.ErrLines(), lines));
            EXPECT_EQ(test::ReadFile(out), earlier);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        if (input.pcm) {
            EXPECT_EQ(test::DataOf(out), *input.pcm);
        }
    }
}

} // namespace
} // namespace sonabrix
