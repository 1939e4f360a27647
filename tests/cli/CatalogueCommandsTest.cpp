#include <algorithm>
#include <gtest/gtest.h>

#include <sonabrix/Names.h>
#include <sonabrix/cSonabrix.h>

#include "SonabrixRun.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;
using Args = std::vector<std::string>;

// The names the control reports for a catalogue query, trimmed, in event order.
struct NameSink : cSonabrixEvents {
    std::vector<std::string> names;
    void TagCodecs(const std::string& name) override { names.push_back(TrimAtNul(name)); }
    void TagFormats(const std::string& name) override { names.push_back(TrimAtNul(name)); }
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::ranges::find(lines, line) != lines.end();
}

TEST(TagsCommand, ListsWhatTheControlReports) {
    cSonabrix control;
    NameSink sink;
    control.Advise(sink);
    control.Init();
    const int32_t result = control.GetTags(0, 0, 0, 0, ACM_ALL);
    ASSERT_TRUE(HasLine(sink.names, "PCM"));

    const auto text = RunSonabrix({"tags"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.OutLines(), sink.names);
    const auto asJson = RunSonabrix({"tags", "--json"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out), (json{{"result", result}, {"tags", sink.names}}));
}

TEST(TagsCommand, ModesAndTheirUsageErrors) {
    struct Case {
        Args args;
        int status;
    };
    const Case cases[] = {
        {{"tags", "--mode", "all"}, 0},
        {{"tags", "--mode", "suggest", "--rate", "22050", "--channels", "1"}, 0},
        {{"tags", "--mode", "wformattag,nchannels", "--tag", "1", "--channels", "2"}, 0},
        {{"tags", "--mode", "sugest"}, 2},
        {{"tags", "--mode", "all,nothing"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto run = RunSonabrix(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            EXPECT_TRUE(HasLine(run.OutLines(), "PCM")) << run.out;
        } else {
            EXPECT_NE(run.err, "");
        }
    }
    const auto suggested =
        RunSonabrix({"tags", "--mode", "suggest", "--rate", "22050", "--channels", "1", "--json"});
    EXPECT_EQ(suggested.status, 0) << suggested.err;
    const auto j = json::parse(suggested.out);
    EXPECT_TRUE(j["result"].is_number_integer());
    EXPECT_TRUE(HasLine(j["tags"].get<std::vector<std::string>>(), "PCM"));
}

TEST(FormatsCommand, ThePcmFormats) {
    const auto text = RunSonabrix({"formats", "PCM"});
    EXPECT_EQ(text.status, 0) << text.err;
    const auto lines = text.OutLines();
    // The first 32, then 24 and 32 bits, the higher rates and the surround layouts.
    ASSERT_EQ(lines.size(), 112u);
    EXPECT_EQ(lines.front(), "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(lines[31], "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(lines.back(), "48.000 kHz, 32 Bit, 7.1");

    const auto asJson = RunSonabrix({"formats", "PCM", "--json"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out), (json{{"result", 111}, {"formats", lines}}));
}

TEST(DriverCommand, FourLinesOfTheTagsDriver) {
    cSonabrix control;
    control.Init();
    std::vector<std::string> expected;
    for (auto line : test::SplitLines(control.GetTagInfo("PCM"))) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        expected.push_back(line);
    }
    const auto run = RunSonabrix({"driver", "PCM"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with('\n'));
    auto lines = run.OutLines();
    std::ranges::for_each(lines, [](std::string& l) {
        if (l.ends_with('\r')) {
            l.pop_back();
        }
    });
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines.front(), "Microsoft PCM Converter");
    EXPECT_EQ(lines, expected);

    const auto unknown = RunSonabrix({"driver", "Nope"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.ErrLines(),
              std::vector<std::string>{"error 1: no installed tag begins with \"Nope\""});
}

TEST(ProgramUsage, HelpVersionAndUsageErrors) {
    const Args help[] = {{"--help"},         {"convert", "--help"}, {"info", "--help"},
                         {"tags", "--help"}, {"formats", "--help"}, {"driver", "--help"},
                         {"demo", "--help"}};
    for (const auto& args : help) {
        SCOPED_TRACE(args.front());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out, "");
    }
    const auto version = RunSonabrix({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sonabrix 0.1.0\n");

    const Args usage[] = {{"convert", "only-a-source.wav"},
                          {"info"},
                          {"frobnicate"},
                          {"info", "x.wav", "--no-such-option"},
                          {"formats"}};
    for (const auto& args : usage) {
        SCOPED_TRACE(args.back());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
    }
}

} // namespace
} // namespace sonabrix
