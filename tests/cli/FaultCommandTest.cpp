// sonabrix convert against faults of the machine: a full device, a folder the user may not
// write into, a source file cut short while the program reads it.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "OrdinaryUser.h"
#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

TEST(FaultCommand, AFullDeviceIsAnError) {
    // Plain PCM, ADPCM and MP3 are all tried, so that a failed write is seen to be reported alike
    // whichever encoder produced the data.
    const Args outputs[] = {
        {},
        {"--tag", "IMA ADPCM", "--format", "44.100 kHz, 4 Bit, Stereo"},
        {"--tag", "MPEG Layer-3", "--format", "128 kBit/s, 44.100 kHz, Stereo"},
    };
    for (const auto& options : outputs) {
        // The second option is the tag's name; the plain copy has no options to take it from.
        SCOPED_TRACE(options.empty() ? "PCM" : options[1]);
        // On Linux each write to /dev/full fails with "No space left on device", which gives a
        // full disk without having to fill one.
        Args args = {"convert", test::Fixture("pcm_s16_stereo_44100.wav"), "/dev/full"};
        args.insert(args.end(), options.begin(), options.end());
        const auto run = test::RunSonabrix(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(test::LinesBeginWith(
            run.ErrLines(),
            {"error 16: Destination disk is full: /dev/full (No space left on device)"}));
    }
}

TEST(FaultCommand, AFolderWithoutWriteAccessIsAnErrorAndGetsNoFile) {
    test::TempDir dir;
    // The source is copied into a folder that is then opened to everyone, so the ordinary user can
    // read it and the destination alone is what fails.
    std::filesystem::copy_file(test::Fixture("pcm_s16_stereo_44100.wav"), dir.File("in.wav"));
    test::OpenToEveryone(dir.path().string());
    const test::LockedFolder locked(dir.File("locked"));
    const auto destination = locked.File("out.wav");
    const std::string program = test::SonabrixProgram();
    Args args = {program, "convert", dir.File("in.wav"), destination};
    // The pointers lead into the strings of args, which must therefore stay unchanged until execv.
    // The list is built before the call, so what runs there just checks the folder and starts the
    // program.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // A status apart from the 1 expected of convert and the 127 of a failed start, so the skip
    // below cannot be mistaken for a result.
    constexpr int kWritable = 77;
    const auto run = test::RunAsOrdinaryUser([&] {
        // Asked as the user who will run the program, because the folder's mode alone does not
        // decide: a privileged process may write there all the same.
        if (::access(dir.File("locked").c_str(), W_OK) == 0) {
            return kWritable;
        }
        ::execv(program.c_str(), argv.data());
        // Reached just when execv fails, since on success it does not return. 127 is the shell's
        // status for a command not found.
        return 127;
    });
    if (run.status == kWritable) {
        GTEST_SKIP() << "not root, and a folder of mode 0555 is still writable to this user";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(test::LinesBeginWith(
        test::SplitLines(run.err),
        {"error 14: Destination can't be written: permission denied: " + destination + " (" +
         dir.File("locked") + ": Permission denied); choose a folder you may write to"}));
    // The refusal must come without an empty file being made first.
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(FaultCommand, ASourceCutInsideAFrameGivesWholeFramesAndSaysSo) {
    // 24-bit stereo, 4410 frames and 4 bytes of the next.
    const struct {
        const char* name;
        Args options;
        std::size_t frameBytes; // of the output
    } outputs[] = {
        {"a copy", {}, 6},
        {"to 16 bits", {"--bits", "16"}, 4},
        {"to 11.025 kHz", {"--rate", "11025"}, 6},
    };
    test::TempDir dir;
    const auto source = dir.File("cut.wav");
    test::WriteFile(source, test::PcmWav(44100, 2, 24, 0.1));
    // A tenth of a second is 4410 frames of 6 bytes. Taking off 6 - 4 = 2 bytes leaves 4409 whole
    // frames and 4 bytes of the last. The header still states the full length.
    std::filesystem::resize_file(source, std::filesystem::file_size(source) + 4 - 6);
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const auto out = dir.File("out.wav");
        Args args = {"convert", source, out, "-y", "-v"};
        args.insert(args.end(), o.options.begin(), o.options.end());
        const auto run = test::RunSonabrix(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The line breaks on both sides show that the note has a line of its own, after the
        // summary's first.
        EXPECT_NE(
            run.err.find("\nnote: the source's last frame is cut: its 4 bytes are left out\n"),
            std::string::npos)
            << run.err;
        const auto data = test::DataOf(out).size();
        // A remainder would mean that part of the cut frame reached the output.
        EXPECT_EQ(data % o.frameBytes, 0u);
        // A copy and a change of depth keep the number of frames: 4409 * 6 = 26454 bytes, or 4409
        // * 4 = 17636 at 16 bits. A new rate changes it, so there whole frames are the sole
        // demand.
        if (o.options.empty() || o.options[0] == "--bits") {
            EXPECT_EQ(data / o.frameBytes, 4409u);
        }
    }
}

// Waits for the run's first line of events, while it runs.
bool FirstEventWhileRunning(test::BackgroundRun& run, const std::string& events) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until && !run.Ended()) {
        // The program may be in the middle of a line when the file is read, so the line break is
        // what marks an event as complete.
        if (test::ReadText(events).find('\n') != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    // The run ended or a minute passed without an event, so the caller cannot count on a run in
    // progress.
    return false;
}

TEST(FaultCommand, ASourceCutDuringTheRunEndsItWithWhatWasRead) {
    const struct {
        const char* name;
        const char* codec; // ffmpeg's
    } sources[] = {{"PCM", "pcm_s16le"}, {"IMA ADPCM", "adpcm_ima_wav"}};
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        test::TempDir dir;
        const auto source = dir.File("long.wav");
        const auto out = dir.File("out.wav");
        // Cut after its first event, a quarter of the audio left, the end inside a block of the
        // compressed source.
        const auto run = test::ActOnALongRun(
            dir.path().string(), s.codec, {"--format", "16.000 kHz, 8 Bit, Mono"},
            [&](test::BackgroundRun& r) {
                if (!FirstEventWhileRunning(r, dir.File("events"))) {
                    return false;
                }
                // The place is computed from the data chunk, not from the file's size, so the
                // header stays whole. The file is shortened in place, and the program, which has
                // it open, meets the new end while reading.
                const test::ChunkLocation audio = test::FindChunk(source, "data");
                std::filesystem::resize_file(source, static_cast<uintmax_t>(audio.offset) +
                                                         audio.size / 4 + 1);
                // True if the run still went on after the cut; a run that ended before it would
                // have read the whole source.
                return !r.Ended();
            });
        ASSERT_TRUE(run) << "every run ended before the cut";
        // An empty status stands for a run that hung, which is told apart here from one that a
        // signal ended.
        ASSERT_TRUE(run->status) << "no end within a minute of the cut " << run->err;
        ASSERT_TRUE(WIFEXITED(*run->status)) << "ended by signal " << WTERMSIG(*run->status);
        // The cut is a warning and not an error: the exit status stays 0 and the events close with
        // Done.
        EXPECT_EQ(WEXITSTATUS(*run->status), 0) << run->err;
        ASSERT_GE(run->events.size(), 2u);
        EXPECT_EQ(nlohmann::json::parse(run->events.back()), (nlohmann::json{{"event", "Done"}}));
        // Said before the end, in the events and on standard error, as sox says it.
        const auto cut = nlohmann::json::parse(run->events[run->events.size() - 2]);
        EXPECT_EQ(cut["event"], "Warning");
        EXPECT_EQ(cut["warning"], "source_cut");
        // The time read must be less than the time the source held before the cut.
        EXPECT_LT(cut["read_ms"], cut["held_ms"]);
        EXPECT_TRUE(test::LinesBeginWith(test::SplitLines(run->err),
                                         {"warning: premature end of " + source +
                                          ": the file became shorter while it was read, after "}));
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        EXPECT_EQ(test::FfprobeCodec(out), "pcm_u8");
        const auto data = test::DataOf(out).size();
        EXPECT_GT(data, 0u);
        // Far less than the whole: the run was nowhere near half of it when the cut came.
        EXPECT_LT(data, std::size_t{16000} * static_cast<std::size_t>(run->seconds) / 2);
    }
}

} // namespace
} // namespace sonabrix
