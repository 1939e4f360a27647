#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"
#include "platform/host/MessageLoop.h"

namespace sonabrix {
namespace {

using platform::MessageLoop;

// A control ready to convert a one-second file, on this thread's loop.
class TimerRun : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(dir.File("a.wav"), test::PcmWav(44100, 2, 16, 1));
        control.Advise(sink);
        control.Init();
        control.SourceFile(dir.File("a.wav"));
        control.Destination(dir.File("out.wav"));
    }
    test::TempDir dir;
    cSonabrix control;
    test::RecordingSink sink;
    MessageLoop& loop = MessageLoop::ForThisThread();
};

TEST_F(TimerRun, ConvertReturnsFirstAndTwoCallsGiveOneRun) {
    int runs = 0;
    sink.onDone = [&] {
        if (++runs == 1) {
            control.Convert(); // a Done handler may start the next run
        } else {
            loop.Quit();
        }
    };
    control.Convert();
    control.Convert();
    EXPECT_TRUE(sink.events.empty()); // nothing has started yet
    loop.Run();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(sink.Endings(), (std::vector<std::string>{"Done", "Done"}));
}

TEST_F(TimerRun, ACancelPostedToTheLoopReachesTheRunAndAConvertDuringARunWaits) {
    sink.onProgress = [&](int32_t) {
        if (sink.ProgressCount() == 1) {
            control.Convert(); // its tick comes during this run and must wait for its end
            loop.Post([&] { control.Cancel(); });
        }
    };
    int ended = 0;
    sink.onDone = [&] {
        if (++ended == 1) {
            loop.Quit();
        }
    };
    ASSERT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Aborted"});
    loop.Run(); // the waiting tick runs the second conversion now
    EXPECT_EQ(sink.Endings(), (std::vector<std::string>{"Aborted", "Done"}));
}

} // namespace
} // namespace sonabrix
