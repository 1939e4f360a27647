// The arguments swapped by mistake: `convert new.wav orig.wav` where orig.wav is the recording.
// On a terminal the program asks before it replaces anything; in a script it replaces, as sox
// does; -n never replaces and -y never asks.
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "SonabrixRun.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Standard error goes to a file in every case, so it is standard input alone that makes the
// difference between asking and replacing.
TEST(Overwrite, SwappedArgumentsAskOnATerminalAndReplaceInAScript) {
    const struct {
        const char* name;
        Args options;
        bool terminal;    // standard input is a terminal
        const char* keys; // typed at the prompt
        bool replaced;
        bool asked;
    } cases[] = {
        {"no", {}, true, "n\n", false, true},
        {"Enter: no is the default", {}, true, "\n", false, true},
        {"yes", {}, true, "y\n", true, true},
        {"-n asks nothing and keeps it", {"-n"}, true, "", false, false},
        {"-y asks nothing and replaces it", {"-y"}, true, "", true, false},
        {"a script replaces it", {}, false, "", true, false},
        {"a script with -n keeps it", {"--no-clobber"}, false, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto recording = dir.File("orig.wav");
        const auto earlier = dir.File("new.wav");
        // The two differ in rate, channels and length (352800 bytes of audio against 16000), so
        // the checks below can tell which one the destination holds.
        test::WriteFile(recording, test::PcmWav(44100, 2, 16, 2));
        test::WriteFile(earlier, test::PcmWav(8000, 1, 16, 1));
        const auto original = test::ReadFile(recording);
        test::Terminal terminal;
        Args args = {"convert", earlier, recording};
        args.insert(args.end(), c.options.begin(), c.options.end());
        test::BackgroundRun run(args, dir.File("stdout"), dir.File("stderr"),
                                c.terminal ? terminal.path() : "/dev/null");
        // Typed without waiting for the prompt; the terminal holds the line until the program
        // reads it.
        terminal.Type(c.keys);
        const auto status = run.Ended(std::chrono::minutes(1));
        // A prompt in a terminal case without keys would wait for an answer and end up here.
        ASSERT_TRUE(status && WIFEXITED(*status)) << "no end within a minute";
        // Keeping the old file counts as success too, whether by answer or by -n.
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        const auto err = test::ReadText(dir.File("stderr"));
        EXPECT_EQ(err.find("replace " + recording + "? [y/N]") != std::string::npos, c.asked)
            << err;
        // A replaced file is compared by its audio data, a kept one byte for byte, header
        // included.
        if (c.replaced) {
            EXPECT_EQ(test::DataOf(recording), test::DataOf(earlier));
            EXPECT_EQ(err.find("not replaced"), std::string::npos) << err;
        } else {
            EXPECT_EQ(test::ReadFile(recording), original) << "the recording was changed";
            EXPECT_NE(err.find(recording + " exists; not replaced"), std::string::npos) << err;
        }
        // The exact listing also proves that no temporary file is left, after a refusal as after a
        // replacement.
        EXPECT_EQ(test::FolderEntries(dir.path()),
                  (std::vector<std::string>{"new.wav", "orig.wav", "stderr", "stdout"}));
    }
}

} // namespace
} // namespace sonabrix
