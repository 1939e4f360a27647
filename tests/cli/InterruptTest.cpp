#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// A FIFO with a reader that never reads: what is written to it stalls once the pipe is full.
class StalledReader {
public:
    explicit StalledReader(const std::string& path) : path_(path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~StalledReader() { ::close(fd_); }
    StalledReader(const StalledReader&) = delete;
    StalledReader& operator=(const StalledReader&) = delete;

    // Whether the pipe filled while the program ran: more than half of it is held, and no more
    // comes for half a second (a writer waits for a free page, so it stalls short of full).
    bool Fills(test::BackgroundRun& run) const {
        const int capacity = ::fcntl(fd_, F_GETPIPE_SZ);
        const auto until = Clock::now() + 60s;
        int seen = -1;
        auto since = Clock::now();
        while (Clock::now() < until && !run.Ended()) {
            int held = 0;
            ::ioctl(fd_, FIONREAD, &held);
            if (held != seen) {
                seen = held;
                since = Clock::now();
            } else if (held > capacity / 2 && Clock::now() - since > 500ms) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A signal ends a run whose writes to standard output are blocked on a reader that stalled
// (the output itself, --events, batch --json), by the signal's exit status, not after the
// reader goes away; an output to a file is complete and no temporary file is left.
TEST(Interrupt, SignalsEndAWriteBlockedOnAStalledReader) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    // Long enough for its --events lines to fill a pipe.
    test::WriteFile(source, test::PcmWav(44100, 2, 16, 240));
    const auto out = dir.File("out.wav");
    const auto tree = dir.path() / "tree";
    std::filesystem::create_directories(tree);
    const auto small = test::PcmWav(8000, 1, 16, 0.05);
    for (int i = 0; i < 1000; ++i) {
        test::WriteFile((tree / ("f" + std::to_string(i) + ".wav")).string(), small);
    }
    const struct {
        const char* name;
        std::vector<std::string> args;
        int signal;
        const char* file; // the named output, complete after the signal
    } cases[] = {
        {"standard output", {"convert", source, "-", "--tag", "ima"}, SIGTERM, nullptr},
        {"--events", {"convert", source, out, "--tag", "ima", "--events"}, SIGINT, "out.wav"},
        {"batch --json",
         {"batch", tree.string(), dir.File("converted"), "--json", "--jobs", "2"},
         SIGHUP,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fifo = dir.File(std::string("fifo-") + std::to_string(c.signal));
        const StalledReader reader(fifo);
        test::BackgroundRun run(c.args, fifo, dir.File("stderr"));
        ASSERT_TRUE(reader.Fills(run)) << "the run ended before its output stalled";
        run.Signal(c.signal);
        const auto status = run.Ended(std::chrono::seconds(30));
        ASSERT_TRUE(status) << "still blocked 30 s after the signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal) << test::ReadText(dir.File("stderr"));
        if (c.file != nullptr) {
            EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File(c.file)));
            EXPECT_FALSE(test::TemporarySize(dir.File(c.file))) << "a temporary file is left";
        }
    }
}

} // namespace
} // namespace sonabrix
