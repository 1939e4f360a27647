/*
 * Checks which calls a control accepts in which state, and that controls don't disturb one
 * another. A control is taken from before Init through opening, closing and DeInit to a second
 * Init, with the return values, thrown error numbers and events compared at each stage. Other
 * tests put several controls on one thread or one on each of two threads. The last one calls back
 * into a control from its own Progress event, where calls that would change it are refused.
 */
#include <gtest/gtest.h>
#include <thread>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

// Turns a thrown AutomationError into its number, and 0 stands for a call that threw none. Other
// exceptions pass through and fail the test. In this file 91 comes from a control without what the
// call needs, and 10 from one that is busy with a run.
int32_t ErrorNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const AutomationError& e) {
        return e.number();
    }
    return 0;
}

// The failures differ in what they return, which event they send and whether the source opened
// before survives, so the order of the calls matters here.
TEST(Lifecycle, OpenFileFailuresAndTheirEvents) {
    TempDir dir;
    test::WriteFile(dir.File("a.wav"), test::PcmWav(8000, 1, 16, 1));
    test::WriteFile(dir.File("b.MP3"), test::PcmWav(8000, 1, 16, 1)); // WAV by its content
    test::WriteFile(dir.File("c.WAV"), std::vector<uint8_t>(20, 7));  // not RIFF
    test::WriteFile(dir.File("d.wav"), test::BuildRiff({}));          // WAVE without chunks
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    // Before Init there is no source to choose.
    EXPECT_EQ(control.OpenFile(dir.File("a.wav")), 2);
    ASSERT_EQ(control.Init(), 0);
    ASSERT_EQ(control.OpenFile(dir.File("a.wav")), 0);
    // One second at 8000 Hz: the duration is given in milliseconds.
    EXPECT_EQ(control.Info_Duration(), 1000);
    EXPECT_EQ(control.Info_TagNumber(), 1);
    EXPECT_EQ(control.Info_NameTag(), "PCM");

    // A missing file changes nothing: the source stays current and open.
    EXPECT_EQ(control.OpenFile(dir.File("missing.wav")), 1);
    EXPECT_EQ(control.OpenFile(dir.path().string()), 1); // a folder is no file
    EXPECT_EQ(control.Info_Samplerate(), 8000);
    EXPECT_EQ(control.OpenFile(dir.File("d.wav")), 3);
    EXPECT_EQ(control.OpenFile(dir.File("b.MP3")), 0);
    EXPECT_EQ(control.OpenFile(dir.File("c.WAV")), 2);
    // Unlike a missing file, a file of an unsupported format costs the control its source: b.MP3
    // was open before and is gone now.
    EXPECT_EQ(ErrorNumber([&] { control.Info_Duration(); }), 91);
    EXPECT_EQ(ErrorNumber([&] { control.CloseFile(); }), 91);
    // One event for each of the five failed opens, in the order of the calls. The two that
    // succeeded and the calls that threw 91 add none.
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{"Error 1 Format not supported", "Error 1 File doen't exist",
                                        "Error 1 File doen't exist", "Error 1 Could not open file",
                                        "Error 1 Format not supported"}));
}

TEST(Lifecycle, InitDeInitAndTheClosedSource) {
    TempDir dir;
    test::WriteFile(dir.File("a.wav"), test::PcmWav(22050, 2, 8, 2));
    cSonabrix control;
    EXPECT_EQ(ErrorNumber([&] { control.SetFormat("", ""); }), 91);
    control.Init();
    control.Init(); // a second source registers; the first keeps winning
    ASSERT_EQ(control.OpenFile(dir.File("a.wav")), 0);
    control.CloseFile();
    EXPECT_EQ(control.Info_Duration(), 2000); // answered by the closed source
    EXPECT_EQ(control.Info_Channels(), 2);
    EXPECT_EQ(control.Info_BitsPerSample(), 8);
    // Bits per second from rate, channels and bits: 22050 * 2 * 8 = 352800.
    EXPECT_EQ(control.Info_Bitrate(), 22050 * 2 * 8);
    EXPECT_EQ(control.DeInit(), 0);
    // DeInit takes away what CloseFile had left: the closed source no longer answers, and
    // SetFormat throws as it did before the first Init.
    EXPECT_EQ(ErrorNumber([&] { control.Info_Duration(); }), 91);
    EXPECT_EQ(ErrorNumber([&] { control.SetFormat("", ""); }), 91);
    std::string tag, format;
    EXPECT_EQ(ErrorNumber([&] { control.SetFormatDialog(tag, format, 0, 0, 0, 0, ""); }), 91);
    EXPECT_EQ(control.Init(), 0);
    EXPECT_EQ(control.OpenFile(dir.File("a.wav")), 0);
    control.Destination(dir.File("out.wav"));
    // After a second Init the control opens and converts again; only the return value is looked at
    // here.
    EXPECT_EQ(control.ConvertX(), 0);
}

// Each control reports the source it opened itself, whatever another control on the same
// thread opened since.
TEST(Lifecycle, ControlsOnOneThreadEachReportTheirOwnSourceTag) {
    TempDir dir;
    test::WriteFile(dir.File("a.wav"), test::PcmWav(8000, 1, 16, 1));
    cSonabrix first;
    cSonabrix second;
    // Opens nothing, to show that a control without a source reports tag 0 and an empty name and
    // not what its neighbours opened.
    cSonabrix idle;
    first.Init();
    second.Init();
    idle.Init();
    ASSERT_EQ(first.OpenFile(dir.File("a.wav")), 0);
    ASSERT_EQ(second.OpenFile(test::Fixture("ima_sox_mono_8000.wav")), 0);
    // Asked only after the second control has opened its file. A tag shared by the thread would
    // show as 0x11 here.
    EXPECT_EQ(first.Info_TagNumber(), 1);
    EXPECT_EQ(first.Info_NameTag(), "PCM");
    EXPECT_EQ(second.Info_TagNumber(), 0x11);
    EXPECT_EQ(second.Info_NameTag(), "IMA ADPCM");
    EXPECT_EQ(idle.Info_TagNumber(), 0);
    EXPECT_EQ(idle.Info_NameTag(), "");
}

TEST(Lifecycle, ControlsOnTwoThreadsConvertAtOnce) {
    TempDir dir;
    // Each file is converted to the very format it has, so the output's samples must equal the
    // input's byte for byte, and any mixing of the two runs would show.
    test::WriteFile(dir.File("a.wav"), test::PcmWav(44100, 2, 16, 3));
    test::WriteFile(dir.File("b.wav"), test::PcmWav(16000, 1, 8, 7));
    // The control and the sink live inside the lambda, so each thread has its own pair. The shared
    // folder is only asked for paths.
    auto convert = [&](const std::string& in, const std::string& out, const char* tag,
                       const char* format, std::vector<std::string>& endings) {
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        control.Init();
        control.SetFormat(tag, format);
        control.SourceFile(dir.File(in));
        control.Destination(dir.File(out));
        control.ConvertX();
        // Copied out before the sink goes. The test reads the lists after both joins, so they need
        // no lock.
        endings = sink.Endings();
    };
    std::vector<std::string> a, b;
    // std::thread copies its arguments, so std::ref is needed for the lambda to fill the test's
    // own list.
    std::thread ta(convert, "a.wav", "a-out.wav", "PCM", "44.100 kHz, 16 Bit, Stereo", std::ref(a));
    std::thread tb(convert, "b.wav", "b-out.wav", "PCM", "16.000 kHz, 8 Bit, Mono", std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a, std::vector<std::string>{"Done"});
    EXPECT_EQ(b, std::vector<std::string>{"Done"});
    EXPECT_EQ(test::DataOf(dir.File("a-out.wav")), test::DataOf(dir.File("a.wav")));
    EXPECT_EQ(test::DataOf(dir.File("b-out.wav")), test::DataOf(dir.File("b.wav")));
}

TEST(Lifecycle, CallsDuringARunAreRefused) {
    TempDir dir;
    test::WriteFile(dir.File("a.wav"), test::PcmWav(44100, 2, 16, 1));
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    control.SourceFile(dir.File("a.wav"));
    control.Destination(dir.File("out.wav"));
    std::vector<int32_t> refused;
    std::string tag, format;
    // Progress comes more than once, and the filled list keeps the calls from being made again.
    sink.onProgress = [&](int32_t) {
        if (!refused.empty()) {
            return;
        }
        refused = {ErrorNumber([&] { control.ConvertX(); }),
                   ErrorNumber([&] { control.OpenFile(dir.File("a.wav")); }),
                   ErrorNumber([&] { control.CloseFile(); }),
                   ErrorNumber([&] { control.SetFormat("", ""); }),
                   ErrorNumber([&] { control.SetFormatDialog(tag, format, 0, 0, 0, 0, ""); }),
                   ErrorNumber([&] { control.Init(); }),
                   ErrorNumber([&] { control.DeInit(); })};
        // Questions are still answered during a run; an exception here would leave the event
        // handler.
        control.Info_Duration(); // harmless
    };
    ASSERT_EQ(control.ConvertX(), 0);
    // Parentheses, not braces: seven elements of 10, one for each refused call. The comparison
    // also fails if no Progress ever came, as the list would then be empty.
    EXPECT_EQ(refused, std::vector<int32_t>(7, 10));
    // The refused calls must not have disturbed the run they interrupted.
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
}

} // namespace
} // namespace sonabrix
