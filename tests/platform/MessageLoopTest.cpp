/*
 * Drives MessageLoop through DoEvents and Run to check the order of posted work, how timers repeat
 * and stop, and that a post from another thread reaches a running loop. Run returns here because a
 * callback calls Quit. The last test checks that a thread keeps getting its own loop.
 */
#include "platform/host/MessageLoop.h"

#include <gtest/gtest.h>
#include <thread>

namespace sonabrix::platform {
namespace {

using namespace std::chrono_literals;

TEST(MessageLoop, DoEventsRunsWhatWasWaitingInOrder) {
    MessageLoop loop;
    std::vector<int> order;
    loop.Post([&] {
        order.push_back(1);
        loop.Post([&] { order.push_back(3); }); // waits for the next DoEvents
    });
    loop.Post([&] { order.push_back(2); });
    loop.DoEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.DoEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MessageLoop, TimersTickUntilKilledAndNeverInsideTheirOwnTick) {
    MessageLoop loop;
    int ticks = 0;
    int nested = 0;
    uint32_t id = 0;
    // The callback captures id by reference because SetTimer returns the value only after the
    // callback has been built.
    id = loop.SetTimer(1ms, [&] {
        ++ticks;
        // Sleeping longer than the 1 ms interval makes the timer due again before the nested
        // DoEvents.
        std::this_thread::sleep_for(2ms);
        const int before = ticks;
        loop.DoEvents(); // due again, but already ticking
        nested += ticks - before;
        if (ticks == 3) {
            loop.KillTimer(id);
            loop.Quit();
        }
    });
    EXPECT_NE(id, 0u);
    loop.Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(nested, 0);
    // Several intervals pass, so a timer that survived KillTimer would tick in this DoEvents.
    std::this_thread::sleep_for(3ms);
    loop.DoEvents();
    EXPECT_EQ(ticks, 3);
}

TEST(MessageLoop, PostFromAnotherThreadWakesRun) {
    MessageLoop loop;
    bool ran = false;
    std::thread other([&] {
        // Gives Run time to start waiting, so that the post has to wake it.
        std::this_thread::sleep_for(5ms);
        loop.Post([&] {
            ran = true;
            loop.Quit();
        });
    });
    loop.Run();
    other.join();
    EXPECT_TRUE(ran);
}

TEST(MessageLoop, EachThreadHasItsOwnLoop) {
    MessageLoop* mine = &MessageLoop::ForThisThread();
    MessageLoop* theirs = nullptr;
    std::thread([&] { theirs = &MessageLoop::ForThisThread(); }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, &MessageLoop::ForThisThread());
}

} // namespace
} // namespace sonabrix::platform
