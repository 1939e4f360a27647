/*
 * Checks how the control formats seconds as text, keeps its size, and delivers events to several
 * sinks. The event test has three sinks write into one shared list, so the list shows the order of
 * delivery across sinks as well as the number of calls.
 */
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"

namespace sonabrix {
namespace {

TEST(Frame, SecondsAsTimeString) {
    cSonabrix control;
    // Hours round down and minutes come from what is left, but seconds keep the sign of the input.
    // For -61 the hour is -1, the remaining 3539 s give 58 minutes, and -61 % 60 gives -01.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {61, "0:01:01"},
        {3599, "0:59:59"},
        {3600, "1:00:00"},
        {86400, "24:00:00"},
        {360000, "100:00:00"},
        {-1, "-1:59:-01"},
        {-3600, "-1:00:00"},
        {-61, "-1:58:-01"},
        {2147483647, "596523:14:07"},
        {-2147483647 - 1, "-596524:45:-08"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(control.SecondsAsTimeString(seconds), text) << seconds;
    }
}

TEST(Frame, KeepsItsSizeAndSinksGetEveryEventInOrder) {
    cSonabrix control;
    EXPECT_EQ(control.Width(), 512);
    control.Resize(100, 9000);
    EXPECT_EQ(control.Width(), 512);
    EXPECT_EQ(control.Height(), 512);

    test::RecordingSink a, b, c;
    std::vector<std::string> order;
    struct Tap : cSonabrixEvents {
        std::vector<std::string>& order;
        std::string name;
        Tap(std::vector<std::string>& o, std::string n) : order(o), name(std::move(n)) {}
        void Error(int32_t, const std::string&) override { order.push_back(name); }
    };
    Tap first(order, "first"), second(order, "second"), third(order, "third");
    control.Advise(first);
    // The middle sink is the one removed, so the second run shows its neighbours keeping their
    // order.
    const uint32_t cookie = control.Advise(second);
    control.Advise(third);
    control.SourceFile("");
    control.Destination("");
    control.ConvertStartFromSec(-5);
    control.ConvertLengthSec(-5);
    EXPECT_TRUE(order.empty()); // write-only properties raise nothing
    control.ConvertX();         // Error (1, "Empty source file")
    control.Unadvise(cookie);
    control.ConvertX();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
}

} // namespace
} // namespace sonabrix
