#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "BadWavInputs.h"
#include "ControlTestKit.h"

namespace sonabrix {
namespace {

using test::BadInput;
using test::BadInputFile;
using test::RecordingSink;
using test::TempDir;

// What a control made of one bad input: OpenFile's value, events and facts, then a run's.
struct Observed {
    int32_t opened = -1;
    std::vector<std::string> openEvents;
    test::SourceFacts facts;
    int32_t converted = -1;
    std::vector<std::string> runEndings;
    bool destinationLeft = false;
    bool headerAgrees = false;
    std::vector<uint8_t> data;
};

Observed OpenAndConvert(const BadInputFile& input, const std::string& destination) {
    Observed o;
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat(test::kBadInputTag, test::kBadInputFormat);
    o.opened = control.OpenFile(input.path);
    o.openEvents = sink.events;
    if (o.opened == 0) {
        // The getters' types are the interface's; the header's fields are unsigned.
        o.facts = {static_cast<uint32_t>(control.Info_Samplerate()),
                   static_cast<uint16_t>(control.Info_Channels()),
                   static_cast<uint16_t>(control.Info_BitsPerSample())};
        control.CloseFile();
    }
    sink.events.clear();
    control.SourceFile(input.path);
    control.Destination(destination);
    o.converted = control.ConvertX();
    o.runEndings = sink.Endings();
    o.destinationLeft = std::filesystem::exists(destination);
    if (o.destinationLeft) {
        o.headerAgrees = test::HeaderAgreesWithLength(destination);
        o.data = test::DataOf(destination);
    }
    return o;
}

// Runs the case on a thread of its own, with a control of its own there; a run that does not
// end within a minute has hung, and the test program stops rather than stall the suite.
Observed WithinAMinute(const BadInputFile& input, const std::string& destination,
                       const std::string& name) {
    auto run = std::async(std::launch::async, OpenAndConvert, input, destination);
    if (run.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: the run did not end within a minute\n", name.c_str());
        std::abort();
    }
    return run.get();
}

TEST(BadInput, EachGivesItsEventsAndLeavesNoFalseFile) {
    for (const BadInput& c : test::BadInputs()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const BadInputFile input = c.make(dir);
        const auto destination = dir.File("out.wav");
        const Observed o = WithinAMinute(input, destination, c.name);

        EXPECT_EQ(o.opened, c.openResult);
        std::vector<std::string> expected;
        if (c.openError) {
            EXPECT_EQ(o.openEvents, std::vector<std::string>{c.openError->Event()});
            expected = {c.openError->Event(), "Error 1 Can't open source file"};
            EXPECT_EQ(o.converted, 2);
        } else {
            EXPECT_EQ(o.openEvents, std::vector<std::string>{});
            EXPECT_EQ(o.facts.rate, input.facts.rate);
            EXPECT_EQ(o.facts.channels, input.facts.channels);
            EXPECT_EQ(o.facts.bits, input.facts.bits);
            expected = {c.runError ? c.runError->Event() : "Done"};
            const bool refused = c.runError && c.runError->number != test::kNoAudio.number;
            EXPECT_EQ(o.converted, refused ? c.runError->number : 0);
        }
        EXPECT_EQ(o.runEndings, expected);

        // A run that fails here leaves no destination.
        const bool done = !c.openError && !c.runError;
        EXPECT_EQ(o.destinationLeft, done);
        if (done) {
            EXPECT_TRUE(o.headerAgrees);
            if (input.pcm) {
                EXPECT_EQ(o.data, *input.pcm);
            } else {
                EXPECT_FALSE(o.data.empty());
            }
        }
    }
}

} // namespace
} // namespace sonabrix
