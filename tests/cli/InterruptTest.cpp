#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Waits until the run's output for `path` (unnamed, or a temporary file beside it) exists and
// has grown between two looks, while the program runs.
bool GrowsWhileRunning(test::BackgroundRun& run, const std::string& path) {
    const auto until = Clock::now() + 60s;
    std::uintmax_t seen = 0;
    while (Clock::now() < until && !run.Ended()) {
        auto size = test::TemporarySize(path);
        if (!size) {
            size = test::UnnamedFileSize(run.pid(), std::filesystem::path(path).parent_path());
        }
        if (size && seen > 0 && *size > seen) {
            return true;
        }
        seen = size.value_or(seen);
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The average bytes per second the file's "fmt " chunk declares.
uint32_t ByteRate(const std::string& path) {
    const test::ChunkLocation fmt = test::FindChunk(path, "fmt ");
    return ReadLE32(test::ReadFile(path), static_cast<std::size_t>(fmt.offset) + 8);
}

// Each signal with one kind of output: the run is cancelled and completes its shorter file,
// and the exit status is the one a shell gives for the signal. A destination that existed
// keeps its old file, the shorter one left beside it with --keep-partial; a new destination
// gets the shorter file.
TEST(Interrupt, SignalsCancelWithACompleteFileAndNeverReplaceAnOldOne) {
    const struct {
        int signal;
        int status;
        const char* tag;
        const char* format;
        const char* codec; // as ffprobe names it
        bool existed;
        bool keepPartial;
    } cases[] = {
        {SIGINT, 130, "PCM", "16.000 kHz, 8 Bit, Mono", "pcm_u8", true, false},
        {SIGTERM, 143, "IMA ADPCM", "44.100 kHz, 4 Bit, Stereo", "adpcm_ima_wav", true, true},
        // The encoder's delay is drained into the file after the cancel.
        {SIGHUP, 129, "MPEG Layer-3", "128 kBit/s, 44.100 kHz, Stereo", "mp3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        const auto old = test::PcmWav(8000, 1, 16, 1);
        if (c.existed) {
            test::WriteFile(out, old);
        }
        std::vector<std::string> options = {"--tag", c.tag, "--format", c.format};
        if (c.keepPartial) {
            options.emplace_back("--keep-partial");
        }
        // Signalled once its output is seen growing.
        const auto run = test::ActOnALongRun(dir.path().string(), "pcm_s16le", options,
                                             [&](test::BackgroundRun& r) {
                                                 if (!GrowsWhileRunning(r, out)) {
                                                     return false;
                                                 }
                                                 EXPECT_EQ(fs::exists(out), c.existed);
                                                 r.Signal(c.signal);
                                                 return true;
                                             });
        ASSERT_TRUE(run) << "every run ended before the signal";
        ASSERT_TRUE(run->status) << "no end within a minute of the signal " << run->err;
        ASSERT_TRUE(WIFEXITED(*run->status)) << "ended by signal " << WTERMSIG(*run->status);
        EXPECT_EQ(WEXITSTATUS(*run->status), c.status) << run->err;
        ASSERT_FALSE(run->events.empty());
        EXPECT_EQ(nlohmann::json::parse(run->events.back()),
                  (nlohmann::json{{"event", "Aborted"}}));
        const auto partial = dir.File("out.partial.wav");
        EXPECT_EQ(fs::exists(partial), c.keepPartial);
        const auto shorter = c.existed ? partial : out;
        if (c.existed) {
            EXPECT_EQ(test::ReadFile(out), old) << "a cancel replaced the old file";
            EXPECT_NE(run->err.find("cancelled: " + out + " keeps what it held"), std::string::npos)
                << run->err;
        }
        if (fs::exists(shorter)) {
            EXPECT_TRUE(test::HeaderAgreesWithLength(shorter));
            EXPECT_EQ(test::FfprobeCodec(shorter), c.codec);
            EXPECT_LT(test::DataOf(shorter).size(),
                      std::size_t{ByteRate(shorter)} * static_cast<std::size_t>(run->seconds));
        }
        EXPECT_FALSE(test::TemporarySize(out)) << "a temporary file is left";
    }
}

} // namespace
} // namespace sonabrix
