// "-" as the source reads standard input, as the destination writes standard output: complete
// sizes where the output can seek, the stream's 0xFFFFFFFF where it is a pipe; a reader of the
// output that goes away ends the run as a cancel does.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "SonabrixRun.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// What ffmpeg decodes from a file, as a digest: the same audio whatever the header's sizes.
std::string Decoded(const std::string& path) {
    return test::CommandOutput("ffmpeg -nostdin -v error -i " + Quoted(path) +
                               " -f s16le - | sha256sum");
}

TEST(StandardStreams, TheSourceFromAPipeOrAFile) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto piped =
        test::RunCommand("cat " + Quoted(source) + " | " + Quoted(test::SonabrixProgram()) +
                         " convert - " + Quoted(dir.File("piped.wav")) + " 2>&1");
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(test::DataOf(dir.File("piped.wav")), test::DataOf(source));

    const auto bytes = test::ReadFile(source);
    const auto redirected =
        test::RunSonabrix({"convert", "-", dir.File("redirected.wav"), "--tag", "ima"},
                          std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(test::FfprobeCodec(dir.File("redirected.wav")), "adpcm_ima_wav");

    // What comes in is checked as a named file is.
    const auto text = test::RunSonabrix({"convert", "-", dir.File("out.wav")}, "not a recording");
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("standard input holds no WAV data"), std::string::npos) << text.err;

    // info reads it too, from a pipe or a file, and names it "-".
    const auto named = test::RunSonabrix({"info", "--json", source});
    const auto info = test::RunCommand("cat " + Quoted(source) + " | " +
                                       Quoted(test::SonabrixProgram()) + " info --json -");
    ASSERT_EQ(info.status, 0) << info.out;
    auto expected = nlohmann::json::parse(named.out);
    expected["file"] = "-";
    EXPECT_EQ(nlohmann::json::parse(info.out), expected);
    const auto fromFile = test::RunSonabrix({"info", "-"}, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.OutLines().front(), "file: -");
}

TEST(StandardStreams, TheDestinationToAFileOrAPipe) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_stereo_11025.wav");
    const auto direct = dir.File("direct.wav");
    ASSERT_EQ(test::RunSonabrix({"convert", source, direct, "--tag", "ima"}).status, 0);
    const std::string convert =
        Quoted(test::SonabrixProgram()) + " convert " + Quoted(source) + " - --tag ima";

    // A file can seek: its sizes are completed, and it is the file a name would get.
    const auto file = dir.File("file.wav");
    ASSERT_EQ(test::RunCommand(convert + " > " + Quoted(file)).status, 0);
    EXPECT_EQ(test::ReadFile(file), test::ReadFile(direct));

    // A pipe cannot: the sizes stay those of a stream, and every reader still takes it.
    const auto piped = dir.File("piped.wav");
    ASSERT_EQ(test::RunCommand(convert + " | cat > " + Quoted(piped)).status, 0);
    const auto bytes = test::ReadFile(piped);
    ASSERT_EQ(bytes.size(), test::ReadFile(direct).size());
    EXPECT_EQ(ReadLE32(bytes, 4), 0xFFFFFFFFu);
    const auto data = static_cast<std::size_t>(test::FindChunk(direct, "data").offset);
    EXPECT_EQ(ReadLE32(bytes, data - 4), 0xFFFFFFFFu);
    EXPECT_EQ(Decoded(piped), Decoded(direct));
    EXPECT_EQ(test::RunCommand(convert + " | ffprobe -v error -show_entries stream=codec_name -of "
                                         "csv=p=0 -")
                  .out,
              "adpcm_ima_wav\n");
}

// A reader that goes away ends the run as a cancel does: the exit status a shell gives for
// SIGPIPE, and no error about it.
TEST(StandardStreams, AReaderOfTheOutputThatGoesAway) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    test::CommandOutput("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=600:"
                        "sample_rate=44100 -ac 2 -c:a pcm_s16le " +
                        source);
    for (const char* options : {"", " --tag ima"}) {
        SCOPED_TRACE(options);
        const auto run = test::RunCommand("bash -c '" + test::SonabrixProgram() + " convert " +
                                          source + " -" + options + " 2>" + dir.File("err") +
                                          " | head -c 1000 >/dev/null; echo ${PIPESTATUS[0]}'");
        EXPECT_EQ(run.out, "141\n");
        EXPECT_EQ(test::ReadText(dir.File("err")), "");
    }
}

// A terminal is no place for a WAV file, in or out.
TEST(StandardStreams, ATerminalIsRefused) {
    test::TempDir dir;
    const auto source = test::Fixture("pcm_s16_mono_8000.wav");
    const struct {
        const char* name;
        bool terminalIn;
        std::vector<std::string> args;
        std::string words;
    } cases[] = {
        {"input", true, {"convert", "-", dir.File("out.wav")}, "standard input is a terminal"},
        {"output", false, {"convert", source, "-"}, "standard output is a terminal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Terminal terminal;
        test::BackgroundRun run(c.args, c.terminalIn ? dir.File("stdout") : terminal.path(),
                                dir.File("stderr"), c.terminalIn ? terminal.path() : "/dev/null");
        const auto status = run.Ended(std::chrono::minutes(1));
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        const auto err = test::ReadText(dir.File("stderr"));
        EXPECT_NE(err.find(c.words), std::string::npos) << err;
        EXPECT_EQ(terminal.Shown(), "");
    }
}

} // namespace
} // namespace sonabrix
