// sonabrix batch on small generated trees: what it writes where, what it reports per file and
// in sum, how it exits, how it resumes, and what a signal leaves.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::RunSonabrix;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

Args BatchArgs(const fs::path& in, const fs::path& out, const Args& options) {
    Args args = {"batch", in.string(), out.string()};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// A run of the batch with --json: its per-file records by path, and its summary.
struct BatchRun {
    test::ProgramRun run;
    std::map<std::string, json> files;
    json summary;
};

BatchRun RunBatch(const fs::path& in, const fs::path& out, Args options) {
    options.emplace_back("--json");
    BatchRun r{RunSonabrix(BatchArgs(in, out, options)), {}, {}};
    for (const json& line : r.run.OutJsonLines()) {
        if (line.at("record") == "summary") {
            EXPECT_TRUE(r.summary.is_null()) << "a second summary";
            r.summary = line;
        } else {
            EXPECT_EQ(line.at("record"), "file");
            EXPECT_FALSE(r.files.contains(line.at("path"))) << "a second record of " << line;
            r.files[line.at("path")] = line;
        }
    }
    EXPECT_FALSE(r.summary.is_null()) << r.run.out;
    return r;
}

void WriteTree(const fs::path& top, const std::map<std::string, std::vector<uint8_t>>& files) {
    for (const auto& [name, bytes] : files) {
        fs::create_directories((top / name).parent_path());
        test::WriteFile((top / name).string(), bytes);
    }
}

// What a batch records of the outputs it made, in its output folder.
constexpr const char* kRecord = ".sonabrix.outputs";

// Every regular file under `top`, relative to it, hidden ones too, but a batch's record.
std::vector<std::string> FilesUnder(const fs::path& top) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (entry.is_regular_file() && entry.path().filename() != kRecord) {
            names.push_back(fs::relative(entry.path(), top).string());
        }
    }
    std::ranges::sort(names);
    return names;
}

std::vector<uint8_t> NotAWav() {
    const std::string text = "RIFF, but no WAVE in it";
    return {text.begin(), text.end()};
}

// Sources of three shapes in nested folders, an upper-case extension, a file that is no WAV
// file though named so, and files that are no audio.
const std::map<std::string, std::vector<uint8_t>> kTree = {
    {"top.wav", test::PcmWav(44100, 2, 16, 2.5)},
    {"deep/er/mono.WAV", test::PcmWav(8000, 1, 16, 2)},
    {"deep/wide.wav", test::PcmWav(22050, 2, 16, 2)},
    {"broken/bad.wav", NotAWav()},
    {"notes.txt", {'n', 'o'}},
    {"deep/wav", {'n', 'o'}},
};
const std::vector<std::string> kConverted = {"deep/er/mono.WAV", "deep/wide.wav", "top.wav"};

// Under every kind of format choice (fixed names, a tag's suggestion for each source's shape,
// fields with the source filling in, the default of each source's shape, a window to the
// sample, an encoder's search quality), each WAV file gets the bytes
// `sonabrix convert` writes for it with the same options, the bad one a failure, and nothing
// else is written; the records and the summary tell the same.
TEST(BatchCommand, EachFileGetsWhatConvertWritesAndTheRecordsSayIt) {
    const Args optionSets[] = {
        {"--tag", "IMA ADPCM", "--format", "22.050 kHz, 4 Bit, Mono"},
        {"--tag", "IMA ADPCM"},
        {"--tag", "Microsoft ADPCM", "--quality", "best"},
        {"--channels", "1", "--bits", "8"},
        {},
        {"--tag", "Microsoft ADPCM", "--start", "0.5", "--length", "0:01.250"},
    };
    test::TempDir dir;
    const fs::path in = dir.path() / "in";
    WriteTree(in, kTree);
    for (const Args& options : optionSets) {
        SCOPED_TRACE(json(options).dump());
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        Args withJobs = options;
        withJobs.insert(withJobs.end(), {"--jobs", "3"});
        const BatchRun r = RunBatch(in, out, withJobs);
        EXPECT_EQ(r.run.status, 1) << r.run.err;
        EXPECT_NE(r.run.err.find("error 1: Format not supported: broken/bad.wav\n"),
                  std::string::npos)
            << r.run.err;
        EXPECT_EQ(r.run.err.find('\r'), std::string::npos) << "a progress line off a terminal";
        EXPECT_EQ(FilesUnder(out), kConverted);
        for (const auto& name : kConverted) {
            SCOPED_TRACE(name);
            const auto output = (out / name).string();
            const auto expected = dir.File("expected.wav");
            Args convert = {"convert", (in / name).string(), expected};
            convert.insert(convert.end(), options.begin(), options.end());
            ASSERT_EQ(RunSonabrix(convert).status, 0);
            EXPECT_EQ(test::ReadFile(output), test::ReadFile(expected));
            ASSERT_TRUE(r.files.contains(name));
            const json& record = r.files.at(name);
            EXPECT_EQ(record.at("outcome"), "converted");
            EXPECT_EQ(record.at("error_number"), 0);
            EXPECT_EQ(record.at("error_text"), "");
            EXPECT_EQ(record.at("input_bytes"), fs::file_size(in / name));
            EXPECT_EQ(record.at("output_bytes"), fs::file_size(output));
            EXPECT_GT(record.at("seconds").get<double>(), 0);
        }
        ASSERT_TRUE(r.files.contains("broken/bad.wav"));
        const json& bad = r.files.at("broken/bad.wav");
        EXPECT_EQ(bad.at("outcome"), "failed");
        EXPECT_EQ(bad.at("error_number"), 1);
        EXPECT_EQ(bad.at("error_text"), "Format not supported");
        EXPECT_EQ(bad.at("output_bytes"), 0);
        for (const char* name : {"notes.txt", "deep/wav"}) {
            ASSERT_TRUE(r.files.contains(name));
            EXPECT_EQ(r.files.at(name).at("skip_reason"), "not_audio");
        }
        EXPECT_EQ(r.files.size(), 6u);
        EXPECT_EQ(r.summary.at("files"), 6);
        EXPECT_EQ(r.summary.at("converted"), 3);
        EXPECT_EQ(r.summary.at("failed"), 1);
        EXPECT_EQ(r.summary.at("skipped"), 2);
        EXPECT_EQ(r.summary.at("cancelled"), 0);
        EXPECT_EQ(r.summary.at("not_started"), 0);
        uint64_t inBytes = 0;
        uint64_t outBytes = 0;
        for (const auto& [name, record] : r.files) {
            inBytes += record.at("input_bytes").get<uint64_t>();
            outBytes += record.at("output_bytes").get<uint64_t>();
        }
        EXPECT_EQ(r.summary.at("input_bytes"), inBytes);
        EXPECT_EQ(r.summary.at("output_bytes"), outBytes);
    }
}

TEST(BatchCommand, ExitStatus) {
    test::TempDir dir;
    const fs::path good = dir.path() / "good";
    WriteTree(good, {{"a.wav", test::PcmWav(8000, 1, 16, 0.5)},
                     {"b/c.wav", test::PcmWav(8000, 2, 16, 0.5)}});
    const fs::path mixed = dir.path() / "mixed";
    WriteTree(mixed, {{"a.wav", test::PcmWav(8000, 1, 16, 0.5)}, {"bad.wav", NotAWav()}});
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    const fs::path out = dir.path() / "out";
    const struct {
        const char* name;
        Args args;
        int status;
        const char* err; // words of standard error
    } cases[] = {
        {"every file converted", BatchArgs(good, out, {}), 0, "2 converted"},
        {"a file failed", BatchArgs(mixed, out, {}), 1, "error 1: Format not supported: bad.wav"},
        {"no files", BatchArgs(empty, out, {}), 0, "0 converted"},
        {"a tag nothing installed is named", BatchArgs(good, out, {"--tag", "Nothing such"}), 1,
         "no installed tag is named"},
        {"a format its tag does not make", BatchArgs(good, out, {"--rate", "8000", "--bits", "3"}),
         1, "the options name no format for a source of 8000 Hz, 1 channels, 16 bits: a.wav"},
        {"a start at or past a file's end", BatchArgs(good, out, {"--start", "0.5"}), 1,
         "the window's start is at or past the end: it lasts 0.500 s: b/c.wav"},
        {"a window that is no time", BatchArgs(good, out, {"--start", "soon"}), 2, "--start"},
        {"the output folder is the input folder", BatchArgs(good, good, {}), 2, "input folder"},
        {"no input folder", BatchArgs(dir.path() / "missing", out, {}), 2, "missing"},
        {"fields and a format name", BatchArgs(good, out, {"--rate", "8000", "--format", "x"}), 2,
         "excludes"},
        {"no workers", BatchArgs(good, out, {"--jobs", "0"}), 2, "--jobs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        const auto run = RunSonabrix(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // A choice that fails before any file is made writes nothing.
    fs::remove_all(out);
    RunSonabrix(BatchArgs(good, out, {"--tag", "Nothing such"}));
    EXPECT_TRUE(!fs::exists(out) || FilesUnder(out).empty());
}

// A file made by an encoder of another tool in `dir`, from a WAV file of the test's; nothing
// where the tool is not installed.
std::optional<std::vector<uint8_t>> Encoded(const test::TempDir& dir, const std::string& command,
                                            const std::string& extension) {
    const auto wav = dir.File("encoder-input.wav");
    const auto encoded = dir.File("encoded." + extension);
    test::WriteFile(wav, test::PcmWav(44100, 2, 16, 0.5));
    if (test::RunCommand(command + " '" + wav + "' '" + encoded + "' >/dev/null 2>&1").status !=
        0) {
        return std::nullopt;
    }
    return test::ReadFile(encoded);
}

// Sources are picked by their content, whatever their names, each output named by its
// source's name with the output's extension; files that hold no audio are skipped as such,
// a damaged file named as audio fails, and two sources of one output name are both refused
// before either is written. The records, the summary, -v and the exit status say it.
TEST(BatchCommand, SourcesArePickedByContent) {
    test::TempDir dir;
    const auto mp3 = Encoded(dir, "lame --quiet -b 128", "mp3");
    if (!mp3) {
        GTEST_SKIP() << "no lame to make MP3 files with";
    }
    const auto wav = test::PcmWav(22050, 1, 16, 0.5);
    const std::string text = "a text, no audio";
    std::map<std::string, std::vector<uint8_t>> tree = {
        {"a.wav", wav},
        {"song.mp3", *mp3},
        {"sub/take.dat", wav},
        {"sub/odd.wav", *mp3},
        {"sub/noname", wav},
        {"notes.txt", {text.begin(), text.end()}},
        {"damaged.mp3", {text.begin(), text.end()}},
        {"clash/x.wav", wav},
        {"clash/x.mp3", *mp3},
    };
    // Source -> output, for those converted.
    std::map<std::string, std::string> converted = {{"a.wav", "a.wav"},
                                                    {"song.mp3", "song.wav"},
                                                    {"sub/take.dat", "sub/take.wav"},
                                                    {"sub/odd.wav", "sub/odd.wav"},
                                                    {"sub/noname", "sub/noname.wav"}};
    // The compressed sources, where this build reads them.
    const struct {
        const char* command;
        const char* extension;
    } compressed[] = {{R"(f() { flac --silent -f -o "$2" "$1"; }; f)", "flac"},
                      {R"(f() { oggenc -Q -o "$2" "$1"; }; f)", "ogg"},
                      {"opusenc --quiet", "opus"}};
    for (const auto& c : compressed) {
        const auto file = Encoded(dir, c.command, c.extension);
        const auto probe = dir.File(std::string("probe.") + c.extension);
        if (file) {
            test::WriteFile(probe, *file);
        }
        if (!file || RunSonabrix({"info", probe}).status != 0) {
            std::cout << "[  SKIPPED ROW ] " << c.extension
                      << ": no encoder, or no source of this build reads it\n";
            continue;
        }
        const std::string stem = std::string("coded-") + c.extension;
        tree[stem + "." + c.extension] = *file;
        converted[stem + "." + c.extension] = stem + ".wav";
    }
    const fs::path in = dir.path() / "in";
    const fs::path out = dir.path() / "out";
    WriteTree(in, tree);
    const BatchRun r = RunBatch(in, out, {"-v", "--jobs", "2"});
    EXPECT_EQ(r.run.status, 1) << r.run.err;
    std::vector<std::string> outputs;
    for (const auto& [source, output] : converted) {
        SCOPED_TRACE(source);
        outputs.push_back(output);
        ASSERT_TRUE(r.files.contains(source)) << r.run.out;
        EXPECT_EQ(r.files.at(source).at("outcome"), "converted");
        const auto expected = dir.File("expected.wav");
        ASSERT_EQ(RunSonabrix({"convert", (in / source).string(), expected}).status, 0);
        EXPECT_EQ(test::ReadFile((out / output).string()), test::ReadFile(expected));
    }
    std::ranges::sort(outputs);
    EXPECT_EQ(FilesUnder(out), outputs);
    const struct {
        const char* path;
        const char* reason;
        const char* text;
    } skipped[] = {
        {"notes.txt", "not_audio", "not audio"},
        {"clash/x.wav", "name_clash", "would overwrite clash/x.wav made from clash/x.mp3"},
        {"clash/x.mp3", "name_clash", "would overwrite clash/x.wav made from clash/x.wav"},
    };
    for (const auto& s : skipped) {
        SCOPED_TRACE(s.path);
        ASSERT_TRUE(r.files.contains(s.path));
        const json& record = r.files.at(s.path);
        EXPECT_EQ(record.at("outcome"), "skipped");
        EXPECT_EQ(record.at("skip_reason"), s.reason);
        EXPECT_EQ(record.at("skip_text"), s.text);
        EXPECT_EQ(record.at("input_bytes"), fs::file_size(in / s.path));
        EXPECT_NE(r.run.err.find(std::string("skipped: ") + s.text + ": " + s.path + "\n"),
                  std::string::npos)
            << r.run.err;
    }
    ASSERT_TRUE(r.files.contains("damaged.mp3"));
    EXPECT_EQ(r.files.at("damaged.mp3").at("error_text"), "Format not supported");
    EXPECT_EQ(r.summary.at("files"), tree.size());
    EXPECT_EQ(r.summary.at("converted"), converted.size());
    EXPECT_EQ(r.summary.at("failed"), 1);
    EXPECT_EQ(r.summary.at("skipped"), 3);
    EXPECT_EQ(r.summary.at("skipped_by"),
              json({{"existing", 0}, {"not_audio", 1}, {"no_source", 0}, {"name_clash", 2}}));
    EXPECT_NE(r.run.err.find("\nskipped: 1 not audio, 2 would overwrite another's output\n"),
              std::string::npos)
        << r.run.err;

    // Only files that are no audio skipped: the batch did all it had to. Without -v the
    // summary alone names the skips.
    fs::remove_all(in / "clash");
    fs::remove(in / "damaged.mp3");
    const BatchRun clean = RunBatch(in, out, {"--skip-existing"});
    EXPECT_EQ(clean.run.status, 0) << clean.run.err;
    EXPECT_EQ(clean.run.err.find("skipped: not audio: notes.txt"), std::string::npos);
    EXPECT_NE(clean.run.err.find("skipped: " + std::to_string(converted.size()) +
                                 " made already, 1 not audio\n"),
              std::string::npos)
        << clean.run.err;
    // Outputs of other names are kept and made again by their own records.
    fs::last_write_time(in / "song.mp3", fs::last_write_time(in / "song.mp3") + 2s);
    const BatchRun again = RunBatch(in, out, {"--skip-existing"});
    EXPECT_EQ(again.files.at("song.mp3").at("redone"), "source");
    EXPECT_EQ(again.files.at("sub/take.dat").at("skip_reason"), "existing");
    EXPECT_EQ(again.summary.at("converted"), 1);
}

// --skip-existing leaves an output only where a batch made it from the same source (size and
// modification time) with the same options and it is as that batch left it: one that is there
// from elsewhere, cut short, left with the sizes of a stopped writer or a RIFF size that is not
// its length's, made with other options, from a source since changed, or changed since, is
// made again and the summary says why.
TEST(BatchCommand, SkipExistingResumesWhereABatchStopped) {
    test::TempDir dir;
    const fs::path in = dir.path() / "in";
    const fs::path out = dir.path() / "out";
    // In the default output format, so that each output holds its source's samples.
    const auto source = test::PcmWav(44100, 2, 16, 0.5);
    WriteTree(in, {{"complete.wav", source},
                   {"sub/short.wav", source},
                   {"sub/stopped.wav", source},
                   {"unsized.wav", source},
                   {"new.wav", source}});
    const auto other = test::PcmWav(8000, 2, 8, 0.25);
    auto shorter = source;
    shorter.resize(shorter.size() - 100);
    auto stopped = source;
    for (const std::size_t at : {4u, 40u}) { // the RIFF and data sizes
        std::fill_n(stopped.begin() + static_cast<std::ptrdiff_t>(at), 4, 0xFF);
    }
    auto unsized = source; // the data chunk complete, the RIFF size not
    std::fill_n(unsized.begin() + 4, 4, 0xFF);
    WriteTree(out, {{"complete.wav", other},
                    {"sub/short.wav", shorter},
                    {"sub/stopped.wav", stopped},
                    {"unsized.wav", unsized}});
    const auto later = [](const fs::path& path) {
        fs::last_write_time(path, fs::last_write_time(path) + 2s);
    };
    using Outcomes = std::map<std::string, std::string>; // "converted" or why, or "skipped"
    const Outcomes allSkipped = {{"complete.wav", "skipped"},
                                 {"sub/short.wav", "skipped"},
                                 {"sub/stopped.wav", "skipped"},
                                 {"unsized.wav", "skipped"},
                                 {"new.wav", "skipped"}};
    const struct {
        const char* name;
        std::function<void()> before;
        Args options;
        Outcomes outcomes;
    } steps[] = {
        {"outputs from elsewhere, complete or not",
         [] {},
         {},
         {{"complete.wav", "unrecorded"},
          {"sub/short.wav", "unrecorded"},
          {"sub/stopped.wav", "unrecorded"},
          {"unsized.wav", "unrecorded"},
          {"new.wav", "converted"}}},
        {"all made by the batch before", [] {}, {}, allSkipped},
        {"a source changed, an output changed",
         [&] {
             later(in / "sub/short.wav");
             test::WriteFile((out / "unsized.wav").string(), other);
         },
         {},
         {{"complete.wav", "skipped"},
          {"sub/short.wav", "source"},
          {"sub/stopped.wav", "skipped"},
          {"unsized.wav", "output"},
          {"new.wav", "skipped"}}},
        {"other options",
         [] {},
         {"--rate", "22050"},
         {{"complete.wav", "settings"},
          {"sub/short.wav", "settings"},
          {"sub/stopped.wav", "settings"},
          {"unsized.wav", "settings"},
          {"new.wav", "settings"}}},
        {"those options again", [] {}, {"--rate", "22050"}, allSkipped},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        Args options = step.options;
        options.emplace_back("--skip-existing");
        const BatchRun run = RunBatch(in, out, options);
        EXPECT_EQ(run.run.status, 0) << run.run.err;
        std::map<std::string, int> redone;
        for (const auto& [name, outcome] : step.outcomes) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(run.files.contains(name));
            const json& record = run.files.at(name);
            const bool skipped = outcome == "skipped";
            EXPECT_EQ(record.at("outcome"), skipped ? "skipped" : "converted");
            EXPECT_EQ(record.value("redone", "converted"), skipped ? "converted" : outcome);
            EXPECT_EQ(record.at("output_bytes"), fs::file_size(out / name));
            redone[outcome] += 1;
            EXPECT_TRUE(test::HeaderAgreesWithLength((out / name).string()));
            if (step.options.empty()) {
                EXPECT_EQ(test::DataOf((out / name).string()), test::DataOf((in / name).string()));
            }
        }
        for (const char* why : {"unrecorded", "settings", "source", "output", "incomplete"}) {
            EXPECT_EQ(run.summary.at("redone").at(why), redone[why]) << why;
        }
        EXPECT_EQ(run.summary.at("skipped"), redone["skipped"]);
        const int again = 5 - redone["skipped"] - redone["converted"];
        EXPECT_EQ(run.run.err.find(std::to_string(again) + " made again: ") != std::string::npos,
                  again > 0)
            << run.run.err;
    }

    // Without it, every output is converted again.
    const BatchRun last = RunBatch(in, out, {});
    EXPECT_EQ(last.summary.at("converted"), 5);
    EXPECT_FALSE(last.summary.contains("redone"));
}

// The output folder inside the input folder, and the input folder inside the output folder:
// each run converts the sources alone, never an output of its own or of a run before.
TEST(BatchCommand, FoldersInsideEachOther) {
    const std::map<std::string, std::vector<uint8_t>> sources = {
        {"x.wav", test::PcmWav(8000, 1, 16, 0.5)}, {"s/y.wav", test::PcmWav(8000, 1, 16, 0.5)}};
    const struct {
        const char* name;
        const char* in;
        const char* out;
        const char* linkTo = nullptr; // out is a symbolic link to this folder
    } cases[] = {
        {"output inside input", "tree", "tree/s/converted"},
        {"input inside output", "tree/sources", "tree"},
        {"output inside input, with a trailing slash", "tree", "tree/s/converted/"},
        {"output inside input through a link", "tree", "elsewhere", "tree/s/converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path in = dir.path() / c.in;
        const fs::path out = dir.path() / c.out;
        WriteTree(in, sources);
        if (c.linkTo != nullptr) {
            fs::create_directories(dir.path() / c.linkTo);
            fs::create_directory_symlink(dir.path() / c.linkTo, out);
        }
        const fs::path written = c.linkTo != nullptr ? dir.path() / c.linkTo : out;
        for (const int round : {1, 2}) {
            SCOPED_TRACE(round);
            const BatchRun r = RunBatch(in, out, {"--tag", "CCITT u-Law"});
            EXPECT_EQ(r.run.status, 0) << r.run.err;
            std::vector<std::string> paths;
            for (const auto& [path, record] : r.files) {
                paths.push_back(path);
                EXPECT_EQ(record.at("outcome"), "converted");
                EXPECT_EQ(test::FfprobeCodec((out / path).string()), "pcm_mulaw");
            }
            EXPECT_EQ(paths, (std::vector<std::string>{"s/y.wav", "x.wav"}));
        }
        // The sources, the outputs, and nothing more.
        std::vector<std::string> expected;
        for (const auto& [name, bytes] : sources) {
            expected.push_back((in / name).lexically_relative(dir.path()).string());
            expected.push_back((written / name).lexically_relative(dir.path()).string());
        }
        std::ranges::sort(expected);
        EXPECT_EQ(FilesUnder(dir.path()), expected);
    }
}

// Links in the output tree that lead to a source, straight into the input tree or to a file the
// input tree itself links to, and a link that leads back to itself: the file fails, the source
// and the link stay as they were, and the other files are converted.
TEST(BatchCommand, NoLinkInTheOutputTreeLeadsToASourceBeingWritten) {
    const struct {
        const char* name;
        const char* link; // out/a.wav points at it
        int errorNumber;
        const char* error;
    } cases[] = {
        {"into the input tree", "../in/b.wav", 11, "Destination is a file of the source tree: "},
        {"to a file the input tree links to", "../elsewhere/e.wav", 11,
         "Destination is a file of the source tree: "},
        {"a loop", "a.wav", 20, "Destination is a loop of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path in = dir.path() / "in";
        const fs::path out = dir.path() / "out";
        WriteTree(in, {{"a.wav", test::PcmWav(8000, 1, 16, 0.5)},
                       {"b.wav", test::PcmWav(11025, 1, 16, 0.5)}});
        WriteTree(dir.path() / "elsewhere", {{"e.wav", test::PcmWav(16000, 1, 16, 0.5)}});
        fs::create_symlink("../elsewhere/e.wav", in / "e.wav");
        fs::create_directories(out);
        fs::create_symlink(c.link, out / "a.wav");
        std::map<std::string, std::vector<uint8_t>> before;
        for (const auto& name : {"in/a.wav", "in/b.wav", "elsewhere/e.wav"}) {
            before[name] = test::ReadFile((dir.path() / name).string());
        }
        const BatchRun r = RunBatch(in, out, {"--tag", "CCITT u-Law"});
        EXPECT_EQ(r.run.status, 1) << r.run.err;
        ASSERT_TRUE(r.files.contains("a.wav")) << r.run.out;
        const json& record = r.files.at("a.wav");
        EXPECT_EQ(record.at("outcome"), "failed");
        EXPECT_EQ(record.at("error_number"), c.errorNumber);
        EXPECT_TRUE(record.at("error_text").get<std::string>().starts_with(c.error)) << record;
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(test::ReadFile((dir.path() / name).string()), bytes) << name;
        }
        EXPECT_TRUE(fs::is_symlink(out / "a.wav"));
        EXPECT_EQ(fs::read_symlink(out / "a.wav"), c.link);
        for (const auto& name : {"b.wav", "e.wav"}) {
            EXPECT_EQ(r.files.at(name).at("outcome"), "converted") << name;
        }
        // The outputs, the batch's record of them, and the link.
        EXPECT_EQ(test::FolderEntries(out),
                  (std::vector<std::string>{".sonabrix.outputs", "a.wav", "b.wav", "e.wav"}));
    }

    // No link at all: with the input folder "in" inside the output folder, in/in/x.wav's output
    // would be in/x.wav, a source.
    test::TempDir dir;
    const fs::path in = dir.path() / "in";
    WriteTree(in, {{"x.wav", test::PcmWav(8000, 1, 16, 0.5)},
                   {"in/x.wav", test::PcmWav(11025, 1, 16, 0.5)}});
    const auto source = test::ReadFile((in / "x.wav").string());
    const BatchRun r = RunBatch(in, dir.path(), {"--tag", "CCITT u-Law"});
    EXPECT_EQ(r.run.status, 1) << r.run.err;
    EXPECT_EQ(r.files.at("x.wav").at("outcome"), "converted");
    EXPECT_EQ(r.files.at("in/x.wav").at("error_number"), 11);
    EXPECT_EQ(test::ReadFile((in / "x.wav").string()), source);
}

// True once the file holds a line with `text`, while the program runs.
bool WaitForText(test::BackgroundRun& run, const std::string& path, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && !run.Ended()) {
        if (test::ReadText(path).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Waits, while the program runs, until the file has been read `reads` times at least: inotify's
// accesses, drained as they come so that none merge.
bool WaitForReads(test::BackgroundRun& run, const std::string& path, int reads) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, path.c_str(), IN_ACCESS) < 0) {
        ADD_FAILURE() << "no inotify watch on " << path;
        return false;
    }
    int seen = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (seen < reads && std::chrono::steady_clock::now() < until && !run.Ended()) {
        alignas(inotify_event) char buffer[4096];
        if (::read(fd, buffer, sizeof buffer) > 0) {
            ++seen;
        }
        std::this_thread::sleep_for(1ms);
    }
    ::close(fd);
    return seen >= reads && !run.Ended();
}

// A source cut while the batch reads it: converted with what was read, and said in its record
// and on standard error; the exit status stays 0.
TEST(BatchCommand, ASourceCutWhileItIsReadIsSaid) {
    test::TempDir dir;
    const fs::path in = dir.path() / "in";
    const fs::path out = dir.path() / "out";
    const auto source = (in / "long.wav").string();
    bool cut = false;
    for (double seconds = 30; !cut && seconds <= 240; seconds *= 2) {
        fs::remove_all(in);
        fs::remove_all(out);
        WriteTree(in, {{"long.wav", test::PcmWav(44100, 2, 16, seconds)}});
        test::BackgroundRun run(BatchArgs(in, out, {"--tag", "MPEG Layer-3", "--json"}),
                                dir.File("records"), dir.File("stderr"));
        if (!WaitForReads(run, source, 8)) {
            continue; // it ended first: a longer file
        }
        const test::ChunkLocation audio = test::FindChunk(source, "data");
        fs::resize_file(source, static_cast<uintmax_t>(audio.offset) + audio.size / 2);
        const auto status = run.Ended(60s);
        ASSERT_TRUE(status) << "no end within a minute of the cut";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        const auto lines = test::SplitLines(test::ReadText(dir.File("records")));
        ASSERT_EQ(lines.size(), 2u);
        const json record = json::parse(lines[0]);
        if (!record.contains("source_cut")) {
            continue; // read to its end before the cut
        }
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_EQ(record.at("outcome"), "converted");
        EXPECT_NEAR(record["source_cut"].at("held_ms").get<double>(), seconds * 1000, 30);
        EXPECT_LE(record["source_cut"].at("read_ms"), seconds * 1000 / 2 + 30);
        const auto err = test::ReadText(dir.File("stderr"));
        EXPECT_NE(err.find("warning: premature end of long.wav: the file became shorter while it "
                           "was read"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(test::HeaderAgreesWithLength((out / "long.wav").string()));
        cut = true;
    }
    EXPECT_TRUE(cut) << "every batch ended before the cut";
}

// A signal while files are under way: those are cancelled and their destinations keep what
// they held, the finished outputs stay complete, nothing more is started, no temporary file is
// left, and the exit status is the signal's.
TEST(BatchCommand, ASignalCancelsTheFilesUnderWayAndLeavesNoPartialOutput) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}; // Ctrl-C, a kill, a terminal closed
    constexpr int kFiles = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        test::TempDir dir;
        const fs::path in = dir.path() / "in";
        const fs::path out = dir.path() / "out";
        const auto old = test::PcmWav(8000, 1, 16, 0.1);
        bool signalled = false;
        // Long enough that the batch is still converting once the first file is done.
        for (double seconds = 20; !signalled && seconds <= 160; seconds *= 2) {
            std::map<std::string, std::vector<uint8_t>> sources;
            std::map<std::string, std::vector<uint8_t>> olds;
            for (int i = 0; i < kFiles; ++i) {
                const std::string name =
                    "d" + std::to_string(i % 2) + "/f" + std::to_string(i) + ".wav";
                sources[name] = test::PcmWav(44100, 2, 16, seconds);
                olds[name] = old;
            }
            fs::remove_all(dir.path() / "in");
            fs::remove_all(out);
            WriteTree(in, sources);
            WriteTree(out, olds);
            test::BackgroundRun run(
                BatchArgs(in, out, {"--tag", "MPEG Layer-3", "--jobs", "2", "--json"}),
                dir.File("records"), dir.File("stderr"));
            if (!WaitForText(run, dir.File("records"), "\"converted\"")) {
                continue; // it ended first: longer files
            }
            run.Signal(c.signal);
            const auto status = run.Ended(60s);
            ASSERT_TRUE(status) << "no end within a minute of the signal";
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            if (WEXITSTATUS(*status) == 0) {
                continue; // every file was done before the signal was taken
            }
            EXPECT_EQ(WEXITSTATUS(*status), c.status) << test::ReadText(dir.File("stderr"));
            std::map<std::string, json> records;
            json summary;
            for (const auto& line : test::SplitLines(test::ReadText(dir.File("records")))) {
                const json record = json::parse(line);
                (record.at("record") == "summary" ? summary : records[record.at("path")]) = record;
            }
            ASSERT_FALSE(summary.is_null());
            int cancelled = 0;
            for (const auto& [name, bytes] : sources) {
                SCOPED_TRACE(name);
                const auto output = (out / name).string();
                const auto it = records.find(name);
                if (it != records.end() && it->second.at("outcome") == "converted") {
                    EXPECT_TRUE(test::HeaderAgreesWithLength(output));
                    EXPECT_EQ(test::FfprobeCodec(output), "mp3");
                    continue;
                }
                cancelled += it != records.end() && it->second.at("outcome") == "cancelled";
                EXPECT_EQ(test::ReadFile(output), old);
            }
            EXPECT_GE(cancelled, 1);
            EXPECT_EQ(summary.at("cancelled"), cancelled);
            EXPECT_EQ(summary.at("converted").get<int>() + cancelled +
                          summary.at("not_started").get<int>(),
                      kFiles);
            for (const auto& name : FilesUnder(out)) {
                EXPECT_EQ(name.find(".sonabrix-"), std::string::npos) << name;
            }
            EXPECT_EQ(FilesUnder(out).size(), static_cast<std::size_t>(kFiles));
            signalled = true;
        }
        EXPECT_TRUE(signalled) << "every batch ended before the signal";
    }
}

} // namespace
} // namespace sonabrix
