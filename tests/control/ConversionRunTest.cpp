#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "FakeDrivers.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

// What the destination holds after the run: nothing, a complete new file, the old file it
// held before, or that and the complete shorter file beside it.
enum class Left { NoFile, CompleteFile, OldFile, OldFileAndPartial };

struct Scene {
    cSonabrix& control;
    RecordingSink& sink;
    TempDir& dir;
    test::FaultyFileSystem& files; // in force for the run; fails nothing unless told
    std::string source;            // a 1-second 44100 Hz stereo 16-bit file
    std::string destination;       // in dir
};

struct Ending {
    const char* name;
    std::function<void(Scene&)> arrange;
    std::vector<std::string> endings; // the events other than Progress
    std::vector<ErrorKind> kinds;     // of its Error events
    int32_t result;
    Left left;
};

const std::vector<uint8_t> kOldOutput = {'o', 'l', 'd'};

std::vector<uint8_t> UnknownFormatWav() {
    auto fmt = test::PcmFmtChunk(8000, 1, 16);
    // The first two bytes of a fmt chunk are the format tag. Only they change, so rate, channels
    // and depth still describe an ordinary PCM file.
    WriteLE16(fmt.data, 0, 0x2222);
    return test::BuildRiff(
        {fmt, test::Chunk{"data", std::vector<uint8_t>(800), std::nullopt, true}});
}

TEST(ConversionRun, EveryEndingRaisesItsEventsAndLeavesItsFile) {
    const Ending endings[] = {
        {"empty source",
         [](Scene& s) { s.control.SourceFile(""); },
         {"Error 1 Empty source file"},
         {ErrorKind::EmptySourceName},
         1,
         Left::NoFile},
        {"missing source",
         [](Scene& s) { s.control.SourceFile(s.dir.File("missing.wav")); },
         {"Error 1 File doen't exist", "Error 1 Can't open source file"},
         {ErrorKind::FileMissing, ErrorKind::CantOpenSource},
         2,
         Left::NoFile},
        {"converter refused",
         [](Scene& s) {
             test::WriteFile(s.dir.File("odd.wav"), UnknownFormatWav());
             s.control.SourceFile(s.dir.File("odd.wav"));
         },
         {"Error 5 Can't init conversion"},
         {ErrorKind::CantInitConversion},
         5,
         Left::NoFile},
        {"encoder refused",
         [](Scene& s) { s.control.Destination(""); },
         {"Error 6 Can't init formats conversion"},
         {ErrorKind::CantInitFormats},
         6,
         Left::NoFile},
        {"end of source", [](Scene&) {}, {"Done"}, {}, 0, Left::CompleteFile},
        {"window end",
         [](Scene& s) {
             test::WriteFile(s.dir.File("long.wav"), test::PcmWav(44100, 2, 16, 3));
             s.control.SourceFile(s.dir.File("long.wav"));
             s.control.ConvertLengthSec(1);
         },
         {"Done"},
         {},
         0,
         Left::CompleteFile},
        {"cancel from a Progress handler",
         [](Scene& s) { s.sink.onProgress = [&](int32_t) { s.control.Cancel(); }; },
         {"Aborted"},
         {},
         0,
         Left::CompleteFile},
        // A cancel never takes an existing file's place; the shorter file stays beside it only
        // when asked for.
        {"cancel onto a file that existed",
         [](Scene& s) {
             test::WriteFile(s.destination, kOldOutput);
             s.sink.onProgress = [&](int32_t) { s.control.Cancel(); };
         },
         {"Aborted"},
         {},
         0,
         Left::OldFile},
        {"cancel onto a file that existed, its shorter file kept",
         [](Scene& s) {
             test::WriteFile(s.destination, kOldOutput);
             s.control.KeepCancelledOutput(true);
             s.sink.onProgress = [&](int32_t) { s.control.Cancel(); };
         },
         {"Aborted"},
         {},
         0,
         Left::OldFileAndPartial},
        {"cancel of a run told to discard it",
         [](Scene& s) {
             s.control.KeepCancelledOutput(false);
             s.sink.onProgress = [&](int32_t) { s.control.Cancel(); };
         },
         {"Aborted"},
         {},
         0,
         Left::NoFile},
        {"a failed write",
         [](Scene& s) { s.control.Destination("/dev/full"); },
         {"Error 16 Destination disk is full"},
         {ErrorKind::DestinationFull},
         0,
         Left::NoFile},
        {"the last write fails",
         // The whole second of output waits in the write block until the file is completed.
         [](Scene& s) { s.files.fileCapacity = 82 + 100000; },
         {"Error 16 Destination disk is full"},
         {ErrorKind::DestinationFull},
         0,
         Left::NoFile},
        {"a failure inside the run",
         [](Scene& s) {
             s.sink.onProgress = [](int32_t) { throw AutomationError(42, "Handler failed"); };
         },
         {"Error 42 Handler failed"},
         {ErrorKind::None},
         0,
         Left::NoFile},
        {"no encoder",
         [](Scene& s) { s.control.DeInit(); },
         {"Error 91 Object variable or With block variable not set"},
         {ErrorKind::MissingObject},
         0,
         Left::NoFile},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        test::FaultyFileSystem files;
        platform::ScopedFileSystem scope(files);
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        ASSERT_EQ(control.Init(), 0);
        Scene s{control, sink, dir, files, dir.File("in.wav"), dir.File("out.wav")};
        test::WriteFile(s.source, test::PcmWav(44100, 2, 16, 1));
        control.SourceFile(s.source);
        control.Destination(s.destination);
        e.arrange(s);
        EXPECT_EQ(control.ConvertX(), e.result);
        EXPECT_EQ(sink.Endings(), e.endings);
        EXPECT_EQ(sink.errorKinds, e.kinds);
        const bool exists = std::filesystem::exists(s.destination);
        EXPECT_EQ(exists, e.left != Left::NoFile);
        const bool old = e.left == Left::OldFile || e.left == Left::OldFileAndPartial;
        if (exists && old) {
            EXPECT_EQ(test::ReadFile(s.destination), kOldOutput);
        } else if (exists) {
            EXPECT_TRUE(test::HeaderAgreesWithLength(s.destination));
        }
        const std::string partial = dir.File("out.partial.wav");
        if (e.left == Left::OldFileAndPartial) {
            EXPECT_EQ(control.PartialOutput(), partial);
            EXPECT_TRUE(test::HeaderAgreesWithLength(partial));
        } else {
            EXPECT_EQ(control.PartialOutput(), "");
        }
        // Nothing else: no temporary file is left behind.
        auto expected = std::vector<std::string>{"in.wav"};
        if (exists) {
            expected.emplace_back("out.wav");
        }
        if (e.left == Left::OldFileAndPartial) {
            expected.emplace_back("out.partial.wav");
        }
        for (const auto& name : test::FolderEntries(dir.path())) {
            if (name != "odd.wav" && name != "long.wav") {
                EXPECT_NE(std::ranges::find(expected, name), expected.end()) << name;
            }
        }
    }
}

TEST(ConversionRun, ProgressCountsBlocksAndAWholeRunCopiesTheData) {
    TempDir dir;
    const auto wav = test::PcmWav(44100, 2, 16, 1); // 176400 bytes: 22 full blocks and a short one
    test::WriteFile(dir.File("in.wav"), wav);
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat("", "");
    ASSERT_EQ(control.OpenFile(dir.File("in.wav")), 0);
    control.Destination(dir.File("out.wav"));
    ASSERT_EQ(control.ConvertX(), 0);
    ASSERT_EQ(sink.ProgressCount(), 23);
    // The 22nd event stands for 22 * 8000 = 176000 of 176400 bytes, or 99.77 percent, which rounds
    // to 100. The short last block then reports 100 a second time.
    EXPECT_EQ(sink.events[21], "Progress " + std::to_string(static_cast<int>(
                                                 std::nearbyint(22 * 8000 * 100.0 / 176400))));
    EXPECT_EQ(sink.events[22], "Progress 100");
    EXPECT_EQ(sink.events[23], "Done");
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(dir.File("in.wav")));
    // The source is closed but still answers, and a second run converts it again.
    EXPECT_EQ(control.Info_Duration(), 1000);
    sink.events.clear();
    EXPECT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
}

// An output that cannot pass 4 GiB has the plain header: "fmt " first with its record, the
// fact chunk where the format is not PCM, the data after them (at 46 for PCM).
TEST(ConversionRun, AnOutputThatCannotPassFourGibibytesHasThePlainHeader) {
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(22050, 2, 16, 1));
    const struct {
        const char* tag;
        const char* format;
        uint32_t fmtSize;
        std::size_t dataOffset;
    } cases[] = {
        {"PCM", "22.050 kHz, 16 Bit, Stereo", 18, 46},
        {"PCM", "11.025 kHz, 8 Bit, Mono", 18, 46},
        {"IMA ADPCM", "22.050 kHz, 4 Bit, Stereo", 20, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.format);
        cSonabrix control;
        control.Init();
        control.SetFormat(c.tag, c.format);
        control.SourceFile(dir.File("in.wav"));
        control.Destination(dir.File("out.wav"));
        ASSERT_EQ(control.ConvertX(), 0);
        const auto bytes = test::ReadFile(dir.File("out.wav"));
        ASSERT_GT(bytes.size(), c.dataOffset);
        EXPECT_EQ(ReadLE32(bytes, 12), FourCC("fmt "));
        EXPECT_EQ(ReadLE32(bytes, 16), c.fmtSize);
        EXPECT_EQ(ReadLE32(bytes, c.dataOffset - 8), FourCC("data"));
        const uint32_t data = ReadLE32(bytes, c.dataOffset - 4);
        EXPECT_EQ(bytes.size(), c.dataOffset + data + data % 2); // and its pad byte
        EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
    }
}

TEST(ConversionRun, CancelStopsAfterOneMoreBlock) {
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 1));
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.Cancel(); // before the run: no effect
    control.SourceFile(dir.File("in.wav"));
    control.Destination(dir.File("out.wav"));
    sink.onProgress = [&](int32_t) {
        if (sink.ProgressCount() == 3) {
            control.Cancel();
        }
    };
    ASSERT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(sink.ProgressCount(), 3);
    EXPECT_EQ(sink.events.back(), "Aborted");
    // The cancel came in the third Progress event, but the data holds four blocks, 32000 bytes:
    // one more block is written without a Progress event of its own.
    EXPECT_EQ(test::DataOf(dir.File("out.wav")).size(), 4u * 8000);
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

// A cancelled run told to discard its file leaves an existing destination's bytes; the setting
// holds for the control's later runs, and a run that is not cancelled still replaces the file.
TEST(ConversionRun, ADiscardedCancelLeavesTheDestinationAsItWas) {
    TempDir dir;
    test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 1));
    // Its rate and channel count differ from the new output's, so a replaced or partly overwritten
    // destination cannot pass for the old one.
    const auto old = test::PcmWav(8000, 1, 16, 1);
    test::WriteFile(dir.File("out.wav"), old);
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.KeepCancelledOutput(false);
    control.SourceFile(dir.File("in.wav"));
    control.Destination(dir.File("out.wav"));
    bool cancel = true;
    sink.onProgress = [&](int32_t) {
        // The count is taken from the recorded events, so it reaches 2 again in the next run only
        // because the loop clears them.
        if (cancel && sink.ProgressCount() == 2) {
            control.Cancel();
        }
    };
    // The second pass sets nothing again, which shows that the discard setting outlives a run.
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        ASSERT_EQ(control.ConvertX(), 0);
        EXPECT_EQ(sink.events.back(), "Aborted");
        EXPECT_EQ(test::ReadFile(dir.File("out.wav")), old);
        EXPECT_EQ(test::FolderEntries(dir.path()), (std::vector<std::string>{"in.wav", "out.wav"}));
        sink.events.clear();
    }
    // The handler reads this flag by reference, so the third run keeps the same handler and goes
    // through to its end.
    cancel = false;
    ASSERT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(sink.events.back(), "Done");
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(dir.File("in.wav")));
}

struct WindowCase {
    const char* name;
    double sourceSeconds;
    int32_t start, length;
    int expectedHundreds; // how many Progress 100 end the run
    // Bounds in bytes, at 16000 bytes a second. Starting at 2 s of a 5 s source leaves exactly 3 *
    // 16000 = 48000, while the ten-second window may give from 160000 to 168000, one 8000-byte
    // block more.
    std::size_t minData, maxData;
    // Without a seek the run begins ahead of the requested start, and its first percentage is
    // below zero.
    bool negativeFirst;
};

TEST(ConversionRun, Windows) {
    // 16000 Hz mono 8-bit: half a second is exactly one 8000-byte block. (The format is named
    // by a text no other format name contains: "8.000 kHz" is also part of "48.000 kHz".)
    const WindowCase cases[] = {
        // Stops at the first block after which the source's position passes 10 s; the
        // converter reads half a second ahead of what the writer has.
        {"start 0, length 10 of 60 s", 60, 0, 10, 2, 10 * 16000, 21 * 8000, false},
        {"window end past the end of the source", 5, 2, 10, 1, 3 * 16000, 3 * 16000, false},
        {"start beyond the end: no seek", 5, 9, 2, 1, 5 * 16000, 5 * 16000, true},
        // A start is honoured only strictly before the source's end.
        {"start exactly at the end: no seek", 5, 5, 2, 1, 5 * 16000, 5 * 16000, true},
        {"start a second before the end", 5, 4, 2, 1, 16000, 16000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::WriteFile(dir.File("in.wav"), test::PcmWav(16000, 1, 8, c.sourceSeconds));
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        control.Init();
        control.SetFormat("PCM", "16.000 kHz, 8 Bit, Mono");
        control.SourceFile(dir.File("in.wav"));
        control.Destination(dir.File("out.wav"));
        control.ConvertStartFromSec(c.start);
        control.ConvertLengthSec(c.length);
        ASSERT_EQ(control.ConvertX(), 0);
        ASSERT_GE(sink.events.size(), 2u);
        EXPECT_EQ(sink.events.back(), "Done");
        // Looks at no more than the last three events, room for two Progress 100 and the Done; the
        // minimum keeps the iterator inside a shorter list.
        const auto last = sink.events.end() - std::min<std::ptrdiff_t>(3, std::ssize(sink.events));
        const auto hundreds = std::count(last, sink.events.end(), "Progress 100");
        EXPECT_EQ(hundreds, c.expectedHundreds);
        const auto data = test::DataOf(dir.File("out.wav")).size();
        EXPECT_GE(data, c.minData);
        EXPECT_LE(data, c.maxData);
        EXPECT_EQ(sink.events.front().starts_with("Progress -"), c.negativeFirst)
            << sink.events.front();
    }
}

} // namespace
} // namespace sonabrix

namespace sonabrix {
namespace {

TEST(ConversionRun, AFixtureEndToEnd) {
    TempDir dir;
    const auto fixture = test::Fixture("pcm_s16_stereo_44100.wav");
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    ASSERT_EQ(control.Init(), 0);
    control.SetFormat("", "");
    ASSERT_EQ(control.OpenFile(fixture), 0);
    control.Destination(dir.File("out.wav"));
    ASSERT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
    // Only the audio data is compared, since the two headers need not match; the output's header
    // has its own check below.
    EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(fixture));
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

// Where the output holds the source's samples exactly, a run copies them bit for bit: float
// stays float (no pass through 16 bits), 24-bit stays 24-bit.
TEST(ConversionRun, OutputsThatHoldTheSourceKeepItsSamples) {
    const struct {
        const char* fixture;
        const char* tag;
        const char* format;
    } cases[] = {
        {"float_f32_stereo_22050.wav", "IEEE Float", "22.050 kHz, 32 Bit, Stereo"},
        {"float_f64_stereo_8000.wav", "IEEE Float", "8.000 kHz, 64 Bit, Stereo"},
        {"pcm_s24_mono_22050.wav", "PCM", "22.050 kHz, 24 Bit, Mono"},
        {"ext_s24_stereo_48000.wav", "PCM", "48.000 kHz, 24 Bit, Stereo"},
        {"pcm_s32_stereo_11025.wav", "PCM", "11.025 kHz, 32 Bit, Stereo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        control.Init();
        // Each format names the fixture's own rate, depth and channel count, so nothing has to be
        // converted and any change to a byte is a fault of the run.
        control.SetFormat(c.tag, c.format);
        control.SourceFile(test::Fixture(c.fixture));
        control.Destination(dir.File("out.wav"));
        ASSERT_EQ(control.ConvertX(), 0);
        EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
        EXPECT_EQ(test::DataOf(dir.File("out.wav")), test::DataOf(test::Fixture(c.fixture)));
    }
}

// Dither changes a depth reduction by at most a step each way and is off unless asked for.
TEST(ConversionRun, DitherOnlyWhenAskedFor) {
    // Converts with a fresh control each time, so the dither setting of one call cannot reach the
    // next, and returns the output as signed samples.
    const auto run = [](const std::string& out, bool dither) {
        cSonabrix control;
        control.Init();
        control.Dither(dither);
        control.SetFormat("PCM", "22.050 kHz, 16 Bit, Mono");
        control.SourceFile(test::Fixture("pcm_s24_mono_22050.wav"));
        control.Destination(out);
        EXPECT_EQ(control.ConvertX(), 0);
        const auto bytes = test::DataOf(out);
        std::vector<int> samples;
        // Written as i + 1 < size rather than i < size - 1, which would wrap round for empty data;
        // an odd last byte is left out.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The bytes 0xFFFF must become -1, not 65535, or a change of one step across zero
            // would look like a huge one.
            samples.push_back(static_cast<int16_t>(ReadLE16(bytes, i)));
        }
        return samples;
    };
    TempDir dir;
    const auto rounded = run(dir.File("rounded.wav"), false);
    const auto again = run(dir.File("again.wav"), false);
    const auto dithered = run(dir.File("dithered.wav"), true);
    // Two undithered runs agree, so the differences counted below come from the dither and not
    // from chance.
    EXPECT_EQ(rounded, again);
    ASSERT_EQ(dithered.size(), rounded.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < rounded.size(); ++i) {
        EXPECT_LE(std::abs(dithered[i] - rounded[i]), 1) << i;
        changed += dithered[i] != rounded[i] ? 1 : 0;
    }
    // The check for at most one step would also pass if the setting were ignored; this asks that
    // more than a tenth of the samples really change.
    EXPECT_GT(changed, rounded.size() / 10);
}

// The searching encoders work at the quality the control was given when its run opened them:
// Default until set, each setting its own IMA ADPCM and Microsoft ADPCM data, and a setting
// stays with the control for its later runs.
TEST(ConversionRun, SearchQualityReachesTheAdpcmEncoders) {
    TempDir dir;
    for (const auto& [tag, format] : {std::pair{"IMA ADPCM", "11.025 kHz, 4 Bit, Stereo"},
                                      std::pair{"Microsoft ADPCM", "11.025 kHz, 4 Bit, Stereo"}}) {
        SCOPED_TRACE(tag);
        cSonabrix control;
        control.Init();
        // A lambda cannot capture a structured binding: copies of the names.
        const std::string tagName = tag;
        const std::string formatName = format;
        const auto run = [&](const std::string& name) {
            control.SetFormat(tagName, formatName);
            control.SourceFile(test::Fixture("pcm_s16_stereo_11025.wav"));
            control.Destination(dir.File(name));
            EXPECT_EQ(control.ConvertX(), 0);
            return test::DataOf(dir.File(name));
        };
        const auto unset = run("unset.wav");
        control.SearchQuality(EncoderQuality::Fast);
        const auto fast = run("fast.wav");
        const auto fastAgain = run("fast-again.wav");
        control.SearchQuality(EncoderQuality::Best);
        const auto best = run("best.wav");
        control.SearchQuality(EncoderQuality::Default);
        const auto standard = run("default.wav");
        EXPECT_EQ(unset, standard);
        EXPECT_EQ(fast, fastAgain);
        EXPECT_NE(fast, standard);
        EXPECT_NE(best, standard);
        EXPECT_NE(fast, best);
    }
}

// A run that a missing codec library stops names it after the error's text; a later run that
// fails for another reason on the same thread names none.
TEST(ConversionRun, AMissingCodecLibraryIsNamedByItsRunAlone) {
    TempDir dir;
    test::WriteFile(dir.File("odd.wav"), UnknownFormatWav());
    auto drivers = MakeBuiltInDrivers();
    auto missing = test::MakeFakeDriver("Missing", {});
    missing->missingLibrary = "libfake.so.0 could not be loaded (test)";
    const auto run = [&](std::vector<std::shared_ptr<const AcmDriver>> set) {
        ScopedDriverSet scope(std::move(set));
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        control.Init();
        control.SourceFile(dir.File("odd.wav"));
        control.Destination(dir.File("out.wav"));
        EXPECT_EQ(control.ConvertX(), 5);
        EXPECT_EQ(sink.errorKinds, std::vector{ErrorKind::CantInitConversion});
        return sink.Endings();
    };
    auto withMissing = drivers;
    withMissing.push_back(missing);
    EXPECT_EQ(run(withMissing),
              std::vector<std::string>{"Error 5 Can't init conversion: libfake.so.0 could not be "
                                       "loaded (test)"});
    EXPECT_EQ(run(drivers), std::vector<std::string>{"Error 5 Can't init conversion"});
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
}

} // namespace
} // namespace sonabrix
