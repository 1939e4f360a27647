/*
 * Runs the sonabrix program with different arguments through RunSonabrix and checks its exit
 * status, output and error text. For the tags and driver commands, much of the expected data is
 * computed in the test process from a cSonabrix control, so those checks follow whichever codecs
 * are installed; the PCM format list, help, version and error cases use fixed values. The
 * in-process control is initialised before it is queried. Across the cases, status 0 means
 * success, 1 a tag name that cannot be resolved to one tag, and 2 a command line that is wrong in
 * itself.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <sonabrix/Names.h>
#include <sonabrix/TagNames.h>
#include <sonabrix/cSonabrix.h>

#include "SonabrixRun.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;
using Args = std::vector<std::string>;

// The names the control reports for a catalogue query, trimmed, in event order.
struct NameSink : cSonabrixEvents {
    // Both events append here, so a sink that hears a tag query and a format query holds the two
    // lists run together.
    std::vector<std::string> names;
    void TagCodecs(const std::string& name) override { names.push_back(TrimAtNul(name)); }
    void TagFormats(const std::string& name) override { names.push_back(TrimAtNul(name)); }
};

// `sonabrix tags` lists beside each name the alias its codec's row gives it, as the library
// lists it.
TEST(TagsCommand, ListsWhatTheControlReportsWithTheAliases) {
    cSonabrix control;
    NameSink sink;
    // GetTags hands over names only through events, so the sink has to be attached before the
    // query or it stays empty.
    control.Advise(sink);
    control.Init();
    const auto listed = ListedTags(control.ListedFormats());
    const int32_t result = control.GetTags(0, 0, 0, 0, ACM_ALL);
    // The loop below walks only the reported names, so a listed tag that was never reported would
    // show up only in this size check.
    ASSERT_EQ(sink.names.size(), listed.size());

    std::vector<std::string> lines;
    json aliases = json::object();
    // Walking the sink rather than the listed tags keeps event order, which makes the text
    // comparison check order as well as content.
    for (const auto& name : sink.names) {
        const auto it = std::ranges::find(listed, name, &TagName::name);
        ASSERT_NE(it, listed.end()) << name;
        std::string alias = it->alias;
        EXPECT_FALSE(alias.empty()) << name;
        aliases[name] = alias;
        // Pads the alias to an eight-character column after the bare alias has gone into the JSON
        // map: "pcm" gains five spaces, and with the separator the line reads "pcm      PCM". An
        // alias longer than eight would be cut.
        alias.resize(8, ' ');
        lines.push_back(alias + " " + name);
    }
    const auto text = RunSonabrix({"tags"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.OutLines(), lines);
    const auto asJson = RunSonabrix({"tags", "--json"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out),
              (json{{"result", result}, {"tags", sink.names}, {"aliases", aliases}}));
}

// The installed tags in the library's order that have a standard format whose record `keeps`:
// what a mode keeping those records lists, for whichever codecs are installed.
std::vector<std::string> TagsWith(const std::function<bool(const WAVEFORMATEX&)>& keeps) {
    cSonabrix control;
    control.Init();
    const auto formats = control.ListedFormats();
    std::vector<std::string> names;
    for (const auto& tag : ListedTags(formats)) {
        // One matching format is enough, and the tag is then added once however many of its
        // formats match.
        if (std::ranges::any_of(formats, [&](const FormatChoice& f) {
                return f.tagName == tag.name && keeps(ReadWaveFormat(f.record));
            })) {
            names.push_back(tag.name);
        }
    }
    return names;
}

// The modes combine: each case's list is what every mode named lets through, not the last
// mode's alone.
TEST(TagsCommand, ModesCombineAndTheirUsageErrors) {
    using Names = std::vector<std::string>;
    const Names all = TagsWith([](const WAVEFORMATEX&) { return true; });
    const Names stereo = TagsWith([](const WAVEFORMATEX& w) { return w.nChannels == 2; });
    const Names eightBits = TagsWith([](const WAVEFORMATEX& w) { return w.wBitsPerSample == 8; });
    // These checks on the installed codecs give the fixed cases below their meaning. GSM 6.10 must
    // be present but have no stereo format, so tag 49 with two channels has to give an empty list.
    ASSERT_EQ(all.front(), "PCM");
    ASSERT_NE(std::ranges::find(all, "GSM 6.10"), all.end());
    ASSERT_EQ(std::ranges::find(stereo, "GSM 6.10"), stereo.end());
    ASSERT_NE(std::ranges::find(eightBits, "CCITT u-Law"), eightBits.end());
    // The empty case appears in both mode orders on purpose: if the last mode alone counted, one
    // order would return the stereo list and the other GSM 6.10. The suggest row expects the full
    // list, so its rate and channels do not narrow the tags.
    const struct {
        Args args;
        Names tags;
    } cases[] = {
        {{"--mode", "all"}, all},
        {{"--mode", "wformattag", "--tag", "49"}, {"GSM 6.10"}},
        {{"--mode", "nchannels", "--channels", "2"}, stereo},
        {{"--mode", "wformattag,nchannels", "--tag", "49", "--channels", "2"}, {}},
        {{"--mode", "nchannels,wformattag", "--tag", "49", "--channels", "2"}, {}},
        {{"--mode", "wformattag,nchannels", "--tag", "49", "--channels", "1"}, {"GSM 6.10"}},
        {{"--mode", "wformattag,nsamplespersec", "--tag", "85", "--rate", "8000"},
         {"MPEG Layer-3"}},
        {{"--mode", "wbitspersample", "--bits", "8"}, eightBits},
        {{"--mode", "suggest", "--rate", "22050", "--channels", "1"}, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Args args = {"tags", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RunSonabrix(args);
        // Stops here on failure, because parsing output that is not JSON would throw and hide the
        // program's error text.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(json::parse(run.out)["tags"].get<Names>(), c.tags);
    }
    // The second list pairs a valid mode with an unknown one, so a single bad entry must reject
    // the whole option.
    for (const Args& args :
         {Args{"tags", "--mode", "sugest"}, Args{"tags", "--mode", "all,nothing"}}) {
        SCOPED_TRACE(args.back());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("unknown mode"), std::string::npos) << run.err;
    }
}

// "PCM" is also part of "IMA ADPCM", so these lookups succeed only if a whole-name match, ignoring
// case, wins over a partial one.
TEST(FormatsCommand, ThePcmFormatsByNameOrAlias) {
    const auto text = RunSonabrix({"formats", "PCM"});
    EXPECT_EQ(text.status, 0) << text.err;
    const auto lines = text.OutLines();
    // The first 32, then 24 and 32 bits, the higher rates and the surround layouts.
    ASSERT_EQ(lines.size(), 112u);
    EXPECT_EQ(lines.front(), "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(lines[31], "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(lines.back(), "48.000 kHz, 32 Bit, 7.1");
    for (const char* name : {"pcm", "Pcm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunSonabrix({"formats", name}).OutLines(), lines);
    }
    const auto asJson = RunSonabrix({"formats", "pcm", "--json"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    // The result is 111 for 112 formats, one less than the count, so it must not be compared with
    // the list's size.
    EXPECT_EQ(json::parse(asJson.out), (json{{"tag", "PCM"}, {"result", 111}, {"formats", lines}}));

    // IMA ADPCM contains PCM, and u-Law's alias names it alone.
    EXPECT_EQ(RunSonabrix({"formats", "ulaw"}).OutLines().front(), "8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(RunSonabrix({"formats", "IMA ADPCM"}).OutLines().front(), "8.000 kHz, 4 Bit, Mono");
}

// "xyz" matches nothing, while "law" is part of two tags' names and aliases and equals none of
// them. Both commands must refuse alike and print candidates in the padded alias layout of the
// tags command.
TEST(FormatsCommand, ANameOfNoneOrOfSeveralTagsIsAnError) {
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"xyz", {"no installed tag is named \"xyz\"", "pcm      PCM", "mp3      MPEG Layer-3"}},
        {"law", {"several tags", "alaw     CCITT A-Law", "ulaw     CCITT u-Law"}},
    };
    for (const auto& c : cases) {
        for (const char* command : {"formats", "driver"}) {
            SCOPED_TRACE(std::string(command) + " " + c.name);
            const auto run = RunSonabrix({command, c.name});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            for (const auto& word : c.words) {
                EXPECT_NE(run.err.find(word), std::string::npos) << word << " in\n" << run.err;
            }
        }
    }
}

TEST(DriverCommand, FourLinesOfTheTagsDriver) {
    cSonabrix control;
    control.Init();
    std::vector<std::string> expected;
    // Carriage returns are stripped here and from the program's lines below, so the comparison
    // does not depend on the line-ending style.
    for (auto line : test::SplitLines(control.GetTagInfo("PCM"))) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        expected.push_back(line);
    }
    const auto run = RunSonabrix({"driver", "PCM"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Checked on the raw output, since the split lines compared below no longer show whether the
    // last one was terminated.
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

    // Compares unstripped output, so the alias must give the same bytes as the name, line endings
    // included.
    EXPECT_EQ(RunSonabrix({"driver", "pcm"}).out, run.out);
}

TEST(ProgramUsage, HelpVersionAndUsageErrors) {
    const Args help[] = {{"--help"},
                         {"convert", "--help"},
                         {"info", "--help"},
                         {"tags", "--help"},
                         {"formats", "--help"},
                         {"driver", "--help"},
                         {"demo", "--help"},
                         {"help"},
                         {"help", "info"}};
    for (const auto& args : help) {
        SCOPED_TRACE(args.front());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out, "");
    }
    const auto version = RunSonabrix({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sonabrix 0.1.0\n");

    // The last entry is an empty argument list: running the program with nothing is a usage error,
    // unlike asking for help.
    const Args usage[] = {{"convert", "only-a-source.wav"},      {"info"},    {"frobnicate"},
                          {"info", "x.wav", "--no-such-option"}, {"formats"}, {}};
    for (const auto& args : usage) {
        // back() on an empty vector is undefined, so the case without arguments needs its own
        // label.
        SCOPED_TRACE(args.empty() ? "nothing" : args.back());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err, "");
    }
}

} // namespace
} // namespace sonabrix
