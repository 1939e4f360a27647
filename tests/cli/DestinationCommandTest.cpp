// What the program leaves in the destination's place when the process is killed, limited or
// raced, when the disk fills, and when the destination is the source.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// The temporary file beside `destination`, while there is one.
std::optional<fs::path> Temporary(const fs::path& destination) {
    // For out.wav the prefix is ".out.wav.sonabrix-", which a name like .out.wav.sonabrix-Ab3xYz
    // matches. Whatever follows the prefix is ignored, and the first match is returned.
    const std::string prefix = "." + destination.filename().string() + ".sonabrix-";
    for (const auto& entry : fs::directory_iterator(destination.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// The command stands between single quotes, so it must not contain one itself.
std::string Sh(const std::string& command) {
    return "sh -c '" + command + "'";
}

// A killed run's output has no name to leave behind; what a run on a file system without
// unnamed files (or an older version) left, a named temporary file no writer holds, the next
// run on that destination removes.
TEST(DestinationCommand, AKilledRunLeavesTheOldFileAndNothingElse) {
    // Killed as soon as the output is seen, once it has grown, and a second later.
    for (const auto wait : {0ms, 200ms, 1000ms}) {
        SCOPED_TRACE(wait.count());
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        // A short file in a format unlike the output's, so any change to the destination shows
        // when the bytes are compared after the kill.
        const auto old = test::PcmWav(8000, 1, 16, 1);
        test::WriteFile(out, old);
        bool killed = false;
        const auto run = test::ActOnALongRun(
            dir.path().string(), "pcm_s16le", {"--tag", "IMA ADPCM"}, [&](test::BackgroundRun& r) {
                const auto until = std::chrono::steady_clock::now() + 60s;
                // The output may be an open file without a name, found through the process, or a
                // named one beside the destination, so both are looked for. The wait also ends
                // when the run does or after 60 seconds.
                while (!test::UnnamedFileSize(r.pid(), dir.path()) && !Temporary(out) &&
                       !r.Ended() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(5ms);
                }
                std::this_thread::sleep_for(wait);
                if (r.Ended()) {
                    // False reports that the run was over before the signal could be sent, so this
                    // attempt shows nothing about a killed one.
                    return false;
                }
                r.Signal(SIGKILL);
                killed = true;
                return true;
            });
        ASSERT_TRUE(run && killed) << "every run ended before it could be killed";
        // The status is the raw one of wait, so WIFSIGNALED tells a death by the signal from an
        // exit with an error code.
        ASSERT_TRUE(run->status && WIFSIGNALED(*run->status));
        EXPECT_EQ(test::ReadFile(out), old) << "the old recording was changed";
        EXPECT_FALSE(Temporary(out)) << "a killed run left its output";
    }
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(8000, 1, 16, 1));
    const auto out = dir.File("out.wav");
    const auto stale = dir.File(".out.wav.sonabrix-Ab3xYz");
    // A file planted under the temporary name, with no process holding it open. The run below must
    // write its own output and clear this one away.
    test::WriteFile(stale, test::PcmWav(8000, 1, 16, 1));
    ASSERT_EQ(test::RunSonabrix({"convert", source, out}).status, 0);
    // The exact listing shows both at once: the stale file is gone and the run left no temporary
    // file of its own.
    EXPECT_EQ(test::FolderEntries(dir.path()), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(DestinationCommand, RefusalsAndLimitsLeaveEveryFileAsItWas) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    // Five seconds of 16-bit stereo are 5 * 176400 = 882000 bytes of samples, well over the 51200
    // that the case with the file size limit allows.
    test::WriteFile(source, test::PcmWav(44100, 2, 16, 5));
    const auto sourceBytes = test::ReadFile(source);
    fs::create_symlink(source, dir.File("link.wav"));
    // The link names itself, so following it has no end.
    fs::create_symlink("loop.wav", dir.File("loop.wav"));
    const auto out = dir.File("out.wav");
    const auto old = test::PcmWav(8000, 1, 16, 1);
    const std::string program = test::SonabrixProgram();
    const struct {
        const char* name;
        std::string command;
        std::string error;
    } cases[] = {
        {"the source through a symbolic link",
         program + " convert " + source + " " + dir.File("link.wav"),
         "error 11: Destination is the source file"},
        {"the source through . and ..",
         program + " convert " + source + " " + dir.path().string() + "/../" +
             dir.path().filename().string() + "/./in.wav",
         "error 11: Destination is the source file"},
        {"a folder", program + " convert " + source + " " + dir.path().string(),
         "error 12: Destination is a folder"},
        // Replacing the last link would leave a regular file where the links were.
        {"a loop of symbolic links", program + " convert " + source + " " + dir.File("loop.wav"),
         "error 20: Destination is a loop of symbolic links"},
        // 100 blocks of 512 bytes, a tenth of the output.
        {"a file size limit",
         Sh("ulimit -f 100; exec " + program + " convert " + source + " " + out),
         "error 17: Destination file too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew before each case, so a file harmed by one cannot pass for the untouched
        // file of the next.
        test::WriteFile(out, old);
        // Standard error is joined to standard output, because run.out is where the message is
        // looked for.
        const auto run = test::RunCommand(c.command + " 2>&1");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(test::LinesBeginWith(test::SplitLines(run.out), {c.error + ": "}));
        EXPECT_EQ(test::ReadFile(source), sourceBytes);
        EXPECT_EQ(test::ReadFile(out), old);
        // The full listing also catches a temporary file that a refused or limited run left
        // behind, since its name would be a fifth entry.
        EXPECT_EQ(test::FolderEntries(dir.path()),
                  (std::vector<std::string>{"in.wav", "link.wav", "loop.wav", "out.wav"}));
        // The listing gives names alone. Reading the link shows that it is still a link to itself
        // and was not replaced by a regular file.
        EXPECT_EQ(fs::read_symlink(dir.File("loop.wav")), "loop.wav");
    }
}

// Events that cannot be written, to a reader gone away or to a full device, cancel the run:
// the exit status is a lost output's; a new destination gets the shorter file, complete, and one
// that existed keeps its old file.
TEST(DestinationCommand, EventsThatCannotBeWrittenCancelTheRun) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    // Ten minutes of audio, about 106 MB, keep the run going long after its reader has left or its
    // first event has failed.
    test::CommandOutput("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=600:"
                        "sample_rate=44100 -ac 2 -c:a pcm_s16le " +
                        source);
    const auto old = test::PcmWav(8000, 1, 16, 1);
    int case_number = 0;
    for (const char* events : {"| head -1 >/dev/null", ">/dev/full"}) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(events) + (existed ? ", existed" : ", new"));
            // A new number for each of the four combinations, so the "new" cases really start
            // without a file.
            const auto out = dir.File("out" + std::to_string(++case_number) + ".wav");
            if (existed) {
                test::WriteFile(out, old);
            }
            // PIPESTATUS is bash's, hence not plain sh. Its element 0 is the status of sonabrix,
            // not that of head, and it is also set for a command without a pipe, as with
            // /dev/full. The tag is in double quotes because the whole script is in single ones.
            const auto run =
                test::RunCommand("bash -c '" + test::SonabrixProgram() + " convert " + source +
                                 " " + out + " -y --tag \"IMA ADPCM\" --events 2>/dev/null " +
                                 events + "; echo ${PIPESTATUS[0]}'");
            // 141 is 128 + 13, the status a shell gives for a death by SIGPIPE. It is expected for
            // /dev/full too, where the write fails without that signal.
            EXPECT_EQ(run.out, "141\n");
            if (existed) {
                EXPECT_EQ(test::ReadFile(out), old);
            } else {
                EXPECT_TRUE(test::HeaderAgreesWithLength(out));
            }
            // Holds for both outcomes: whether the shorter file was kept or dropped, nothing stays
            // under the temporary name.
            EXPECT_FALSE(Temporary(out));
        }
    }
}

TEST(DestinationCommand, TwoRunsOnOneDestinationLeaveOneWholeFile) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(44100, 2, 16, 60));
    const Args outputs[] = {{"--tag", "IMA ADPCM"}, {"--tag", "Microsoft ADPCM"}};
    // The bytes each set of options gives when nothing else runs. The comparison at the end relies
    // on a conversion giving the same bytes each time.
    std::vector<std::vector<uint8_t>> alone;
    for (const auto& options : outputs) {
        Args args = {"convert", source, dir.File("alone.wav")};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_EQ(test::RunSonabrix(args).status, 0);
        // Read before the next set of options writes to alone.wav again.
        alone.push_back(test::ReadFile(dir.File("alone.wav")));
    }
    const auto out = dir.File("out.wav");
    std::vector<std::unique_ptr<test::BackgroundRun>> runs;
    // Both processes are started before either is waited for, so they compete for out.wav. Each
    // has its own files for standard output and standard error.
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        Args args = {"convert", source, out};
        args.insert(args.end(), outputs[i].begin(), outputs[i].end());
        runs.push_back(std::make_unique<test::BackgroundRun>(
            args, dir.File("out" + std::to_string(i)), dir.File("err" + std::to_string(i))));
    }
    for (auto& run : runs) {
        // An empty status means the run did not end within two minutes. Both runs must succeed:
        // losing the race is not an error.
        const auto status = run->Ended(std::chrono::minutes(2));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    const auto result = test::ReadFile(out);
    // Which run finishes last is open, so either result will do. The two codecs give different
    // bytes, and a file mixed from both runs equals neither.
    EXPECT_TRUE(result == alone[0] || result == alone[1]) << "not one of the two outputs";
    EXPECT_FALSE(Temporary(out));
}

// A file system of 256 KiB mounted for the scope, where the process may mount one.
class SmallDisk {
public:
    // Mounting usually needs root's rights. A failure is kept in the flag rather than thrown, so
    // that the test can skip itself.
    explicit SmallDisk(const std::string& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        // Unmounts just what the constructor mounted; otherwise the folder is a plain one.
        if (mounted_) {
            ::umount(at_.c_str());
        }
    }
    // A copy would unmount the same folder a second time, so copying is ruled out.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

TEST(DestinationCommand, AFullDiskKeepsTheOldFile) {
    test::TempDir dir;
    // Declared after the temporary folder and so destroyed before it: the disk is unmounted by the
    // time the folder around it is cleared.
    const SmallDisk disk(dir.File("disk"));
    if (!disk.mounted()) {
        GTEST_SKIP() << "this process may not mount a file system";
    }
    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(44100, 2, 16, 2));
    const auto out = dir.File("disk/out.wav");
    // The old file has 8000 * 2 * 4 = 64000 bytes of samples and fits on the disk of 262144. The
    // new one needs 2 * 176400 = 352800, too many even for an empty disk.
    const auto old = test::PcmWav(8000, 1, 16, 4);
    test::WriteFile(out, old);
    const auto run = test::RunSonabrix({"convert", source, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(test::LinesBeginWith(run.ErrLines(), {"error 16: Destination disk is full: " + out +
                                                      " (No space left on device)"}));
    EXPECT_EQ(test::ReadFile(out), old);
    // The part already written must be gone as well, not just kept out of the destination's name.
    EXPECT_EQ(test::FolderEntries(dir.File("disk")), std::vector<std::string>{"out.wav"});
}

} // namespace
} // namespace sonabrix
