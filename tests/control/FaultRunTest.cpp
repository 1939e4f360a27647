// Runs of the control against faults of the machine rather than of the input: a device or a disk
// that is full, a folder the user may not write into, a source file cut short while it is read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "OrdinaryUser.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

// The whole list of events other than Progress is compared with this one, so a run that reported
// the full disk and then also sent Done or a second error would fail too.
const std::vector<std::string> kDiskFull = {"Error 16 Destination disk is full"};

// One output format a test converts into. The tag and the format go to SetFormat as they stand,
// and the name only labels the trace of a failing check.
struct Output {
    const char* name;
    const char* tag;
    const char* format;
    const char* codec; // as ffprobe names it
};

// The PCM row has to stay first: the tests that need samples to come through unchanged take it as
// kOutputs[0]. The other rows are reached by loops alone and may be reordered or added to.
const Output kOutputs[] = {
    {"a PCM copy", "", "", "pcm_s16le"},
    {"IMA ADPCM, a block codec", "IMA ADPCM", "44.100 kHz, 4 Bit, Stereo", "adpcm_ima_wav"},
    {"MP3, an encoder with a delay", "MPEG Layer-3", "128 kBit/s, 44.100 kHz, Stereo", "mp3"},
};

// What one run left behind. It holds copies, so it can be checked after the control and the sink
// of Convert are gone.
struct Outcome {
    // The runs here are expected to return 0 or 6, so an Outcome that was never assigned can't
    // pass for a finished run.
    int32_t result = -1;
    std::vector<std::string> endings; // the events other than Progress
    SourceEnding ending;
};

// One ConvertX of `source` into `destination` in the output format; `onProgress` runs at every
// Progress event.
Outcome Convert(const Output& output, const std::string& source, const std::string& destination,
                const std::function<void()>& onProgress = {}) {
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat(output.tag, output.format);
    control.SourceFile(source);
    control.Destination(destination);
    // The hook is set only when there is something to call, since calling an empty std::function
    // throws. The lambda holds onProgress by reference, which is enough because ConvertX returns
    // before this function does.
    if (onProgress) {
        sink.onProgress = [&](int32_t) { onProgress(); };
    }
    // The events and the source's ending are asked for once ConvertX has returned, when the run is
    // over.
    const int32_t result = control.ConvertX();
    return {result, sink.Endings(), control.RunSourceEnding()};
}

// The size is compared first because std::equal takes its length from `part` and would read past
// the end of a shorter `whole`. An empty `part` is the start of anything, so a caller has to check
// for emptiness itself.
bool StartsWith(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Linux's /dev/full can be opened for writing but answers writes with "no space left", so this
// needs no fault file system and goes through the platform's own file calls.
TEST(FaultRun, AFullDeviceFailsTheRun) {
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 1));
    for (const auto& output : kOutputs) {
        SCOPED_TRACE(output.name);
        const Outcome run = Convert(output, dir.File("in.wav"), "/dev/full");
        // The return value stays 0 although the run failed: a fault met while writing is told by
        // the Error event, not by the result.
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.endings, kDiskFull);
    }
}

TEST(FaultRun, ADiskThatFillsLeavesTheDestinationAsItWas) {
    // Several write batches of PCM and IMA ADPCM output and more than one of MP3.
    TempDir dir;
    // 40 seconds are 44100 * 4 * 40 = 7056000 bytes of samples. At 128 kbit/s the MP3 output is
    // still about 640000 bytes.
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 40));
    for (const auto& output : kOutputs) {
        SCOPED_TRACE(output.name);
        const auto whole = dir.File("whole.wav");
        // A run without faults comes first, as both capacities below are derived from the size of
        // its output. It must have ended well, or that size would mean nothing, hence the ASSERT.
        ASSERT_EQ(Convert(output, dir.File("in.wav"), whole).endings,
                  std::vector<std::string>{"Done"});
        // Setting the lowest bit makes a third of the size odd: a whole file of 3000 bytes gives
        // 1000 | 1 = 1001, and the second capacity is then 2999.
        const auto wholeSize = static_cast<int64_t>(std::filesystem::file_size(whole));
        // Full in the middle of the run (at an odd size: the data's pad byte does not fit), and
        // one byte short of the whole file: the last byte of the data or its pad byte, which
        // only the end of the run writes.
        for (const int64_t capacity : {(wholeSize / 3) | 1, wholeSize - 1}) {
            SCOPED_TRACE(capacity);
            const auto out = dir.File("out.wav");
            // The old recording differs from the input in rate, channels and length, so a
            // destination that was overwritten, even in part, can't compare equal to it.
            const auto old = test::PcmWav(8000, 1, 16, 2);
            // Written anew for each capacity, so that one failing round doesn't spoil the start of
            // the next.
            test::WriteFile(out, old);
            test::FaultyFileSystem files;
            files.fileCapacity = capacity;
            Outcome run;
            {
                // The scope ends with the conversion. The Outcome is declared outside it so that
                // the checks, which read the folder and the files, run after the faults are out of
                // the way.
                platform::ScopedFileSystem scope(files);
                run = Convert(output, dir.File("in.wav"), out);
            }
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(run.endings, kDiskFull);
            // A failing run has to close what it opened as well; the two counters would differ if
            // an error path left a file open.
            EXPECT_EQ(files.opens, files.closes);
            EXPECT_EQ(test::ReadFile(out), old) << "the old recording was changed";
            // The exact list of entries shows that no temporary file is left beside the old
            // recording.
            EXPECT_EQ(test::FolderEntries(dir.path()),
                      (std::vector<std::string>{"in.wav", "out.wav", "whole.wav"}));
        }
    }
}

// Each row makes one step of writing the destination fail and says what the user is told and what
// the folder holds afterwards. In all rows but the folder flush the old recording has to survive.
TEST(FaultRun, EveryFailingFileCallKeepsTheOldRecording) {
    using platform::FileFault;
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*arrange)(test::FaultyFileSystem&);
        // 6 where the destination can't even be created, 0 where the fault strikes later and is
        // told by the event alone.
        int32_t result;
        std::vector<std::string> endings;
        // True just for the failing folder flush: there the run still ends with Done and the new
        // recording is in place, so the old one is not expected back.
        bool replaced;
        std::size_t leftovers; // temporary files that stay
    } cases[] = {
        {"create",
         [](test::FaultyFileSystem& f) { f.failCreate = FileFault::Denied; },
         6,
         {"Error 14 Destination can't be written: permission denied"},
         false,
         0},
        {"write",
         [](test::FaultyFileSystem& f) { f.failWrites = FileFault::Other; },
         0,
         {"Error 9 Can't write destination file"},
         false,
         0},
        {"write past a size limit",
         [](test::FaultyFileSystem& f) { f.failWrites = FileFault::TooLarge; },
         0,
         {"Error 17 Destination file too large"},
         false,
         0},
        {"flush",
         [](test::FaultyFileSystem& f) { f.failFlush = FileFault::Other; },
         0,
         {"Error 18 Can't replace destination file"},
         false,
         0},
        {"rename",
         [](test::FaultyFileSystem& f) { f.failRename = FileFault::Other; },
         0,
         {"Error 18 Can't replace destination file"},
         false,
         0},
        {"folder flush",
         [](test::FaultyFileSystem& f) { f.failFlushFolder = FileFault::Other; },
         0,
         {"Done"},
         true,
         0},
        {"the old file's attributes",
         [](test::FaultyFileSystem& f) { f.failAttributes = FileFault::Other; },
         0,
         {"Error 18 Can't replace destination file"},
         false,
         0},
        // The run's own error is the one reported; a named file that could not go stays
        // beside, an unnamed one has no name to stay under.
        {"remove after a failed write",
         [](test::FaultyFileSystem& f) {
             f.failWrites = FileFault::Other;
             f.failRemove = FileFault::Other;
             f.namedPrivateFiles = true;
         },
         0,
         {"Error 9 Can't write destination file"},
         false,
         1},
        {"remove after a failed write, unnamed",
         [](test::FaultyFileSystem& f) {
             f.failWrites = FileFault::Other;
             f.failRemove = FileFault::Other;
         },
         0,
         {"Error 9 Can't write destination file"},
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that a temporary file left by one row is not counted in the
        // next.
        TempDir dir;
        test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 1));
        const auto out = dir.File("out.wav");
        const auto old = test::PcmWav(8000, 1, 16, 2);
        test::WriteFile(out, old);
        test::FaultyFileSystem files;
        // The faults are arranged before the file system is put in place, so they hold from the
        // run's first file call on.
        c.arrange(files);
        Outcome run;
        {
            platform::ScopedFileSystem scope(files);
            run = Convert(kOutputs[0], dir.File("in.wav"), out);
        }
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.endings, c.endings);
        EXPECT_EQ(files.opens, files.closes);
        // The output is 16-bit PCM of the input's own shape, so a replaced file must carry the
        // very samples of in.wav and a header that fits its length.
        if (c.replaced) {
            EXPECT_TRUE(test::HeaderAgreesWithLength(out));
            EXPECT_EQ(test::DataOf(out), test::DataOf(dir.File("in.wav")));
        } else {
            EXPECT_EQ(test::ReadFile(out), old) << "the old recording was changed";
        }
        // in.wav and out.wav are expected in each case; a row with one leftover therefore counts
        // three entries.
        EXPECT_EQ(test::FolderEntries(dir.path()).size(), 2 + c.leftovers);
    }
}

// The source is shortened on disk while the control is reading it. The run is to end normally with
// the audio it got, and to say through the source's ending that some is missing.
TEST(FaultRun, ASourceCutDuringTheRunEndsItWithWhatWasRead) {
    // Four seconds written to original.wav in the current folder.
    const struct {
        const char* name;
        const char* command;
        bool pcm; // decoded unchanged
    } sources[] = {
        {"PCM", "sox -n -r 44100 -c 2 -b 16 -e signed-integer original.wav synth 4 sine 440", true},
        {"IMA ADPCM", "sox -n -r 44100 -c 2 -e ima-adpcm original.wav synth 4 sine 440", false},
        {"MP3",
         "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 "
         "-ac 2 -c:a libmp3lame -b:a 128k -f wav original.wav",
         false},
    };
    const struct {
        const char* name;
        double keep; // of the audio data
    } cuts[] = {{"half the audio left", 0.5}, {"none of the audio left", 0}};
    const Output& pcm = kOutputs[0];
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        const auto original = dir.File("original.wav");
        // The commands write to the current folder, so the shell changes into the temporary one
        // first; with && nothing is written elsewhere if that fails.
        test::CommandOutput("cd '" + dir.path().string() + "' && " + s.command);
        const auto whole = dir.File("whole.wav");
        // The same source converted uncut gives the reference: a cut run's samples must be the
        // beginning of these. It also shows that cutShort stays false for a source read to its
        // end.
        const Outcome complete = Convert(pcm, original, whole);
        ASSERT_EQ(complete.endings, std::vector<std::string>{"Done"});
        EXPECT_FALSE(complete.ending.cutShort);
        const auto wholeData = test::DataOf(whole);
        // The offset is that of the chunk's content, behind its eight header bytes.
        const test::ChunkLocation audio = test::FindChunk(original, "data");
        for (const auto& cut : cuts) {
            SCOPED_TRACE(cut.name);
            const auto source = dir.File("cut.wav");
            const auto out = dir.File("out.wav");
            // Copied afresh for each cut, because the run before truncated its copy.
            std::filesystem::copy_file(original, source,
                                       std::filesystem::copy_options::overwrite_existing);
            // The size to cut the file to: all that precedes the audio plus the kept share. Four
            // seconds of PCM are 705600 bytes, so half leaves 352800 behind the offset; a share of
            // 0 leaves the headers alone.
            const auto keep = static_cast<uintmax_t>(audio.offset) +
                              static_cast<uintmax_t>(audio.size * cut.keep);
            int progress = 0;
            const Outcome run = Convert(pcm, source, out, [&] {
                // Only the first Progress cuts. By then the header has been read and some audio
                // with it, which is why even the cut to nothing is expected to give output.
                if (++progress == 1) {
                    std::filesystem::resize_file(source, keep);
                }
            });
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(run.endings, std::vector<std::string>{"Done"});
            // Said, so that a host can tell the user: the output is not the whole source.
            EXPECT_TRUE(run.ending.cutShort);
            // heldMs is the length the source had before the cut. It needn't be 4000 to the
            // millisecond, since block codecs hold whole blocks: an MP3 frame of 1152 samples
            // alone lasts 26 ms at 44100 Hz.
            EXPECT_NEAR(run.ending.heldMs, 4000, 30);
            EXPECT_GT(run.ending.readMs, 0);
            EXPECT_LT(run.ending.readMs, run.ending.heldMs);
            // The header has to state the shorter length that was really written, not the one the
            // source promised.
            EXPECT_TRUE(test::HeaderAgreesWithLength(out));
            EXPECT_EQ(test::FfprobeCodec(out), pcm.codec);
            const auto data = test::DataOf(out);
            // An empty output would pass the StartsWith check below, so it is ruled out here.
            EXPECT_GT(data.size(), 0u);
            EXPECT_LT(data.size(), wholeData.size());
            EXPECT_TRUE(StartsWith(wholeData, data)) << "not the audio the source held";
            // With nothing kept, the difference below would be 0, while the output holds what was
            // read before the cut. The exact size is therefore checked for half the audio only:
            // 352800 bytes.
            if (s.pcm && cut.keep > 0) {
                // PCM comes through unchanged: exactly the audio left in the file.
                EXPECT_EQ(data.size(), keep - static_cast<uintmax_t>(audio.offset));
            }
        }
    }
}

// Root may write into a folder whatever its mode, so the conversion runs as an ordinary user. The
// result comes back as the status and the events as printed text.
TEST(FaultRun, AFolderWithoutWriteAccessIsAnErrorAndGetsNoFile) {
    // A status of its own for "the folder is writable after all"; it must differ from the results
    // ConvertX can return here, such as the expected 6.
    constexpr int kWritable = 77;
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 1));
    // The other user must be able to get into the temporary folder, or the run would fail before
    // it reached the locked one.
    test::OpenToEveryone(dir.path().string());
    const test::LockedFolder locked(dir.File("locked"));
    // If that user can't reach the input, a refusal would say nothing about the destination, so
    // the test is skipped with the reason.
    if (const auto why = test::UnreachableToOrdinaryUser({dir.File("in.wav")}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto run = test::RunAsOrdinaryUser([&] {
        // Asked inside the callable because the answer has to hold for the user who converts, not
        // for the one who started the test.
        if (::access(dir.File("locked").c_str(), W_OK) == 0) {
            return kWritable;
        }
        const Outcome outcome = Convert(kOutputs[0], dir.File("in.wav"), locked.File("out.wav"));
        // The callable returns a single int, so the events travel on standard output, one to a
        // line.
        for (const auto& e : outcome.endings) {
            std::printf("%s\n", e.c_str());
        }
        return static_cast<int>(outcome.result);
    });
    if (run.status == kWritable) {
        GTEST_SKIP() << "not root, and a folder of mode 0555 is still writable to this user";
    }
    // The exact output also shows that the refusal was the only event. The text of standard error
    // is added to a failure to tell why the status differs.
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_EQ(run.out, "Error 14 Destination can't be written: permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(locked.File("out.wav")));
}

} // namespace
} // namespace sonabrix
