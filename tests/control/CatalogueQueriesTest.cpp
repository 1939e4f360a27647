/*
 * Checks what the control answers and which events it raises when asked for its codec tags and
 * their formats, first with the built-in drivers and then with two fake ones. A RecordingSink
 * joined through Advise writes the events down, and the tests clear it between steps so that
 * front, back and whole-list checks see only the latest step. GetTags comes before
 * GetFormatsByTag, whose answer follows the last listing.
 */
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "FakeDrivers.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using test::FakeRecord;
using test::FakeTag;
using test::RecordingSink;

TEST(CatalogueQueries, WithTheRealDrivers) {
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    const auto drivers = MakeBuiltInDrivers();
    const int32_t result = control.GetTags(0, 0, 0, 0, ACM_ALL);
    // Every built-in driver's first tag has formats: each tag of each driver is reported.
    std::size_t tags = 0;
    int32_t lastDriverTags = 0;
    for (const auto& d : drivers) {
        std::vector<FormatTagInfo> t;
        d->FormatTags(t);
        tags += t.size();
        lastDriverTags = static_cast<int32_t>(t.size());
    }
    // The result counts only the last driver's tags, not the sum that `tags` holds, which is why
    // the loop overwrites lastDriverTags for each driver.
    EXPECT_EQ(result, lastDriverTags);
    ASSERT_EQ(sink.rawNames.size(), tags);
    EXPECT_EQ(sink.events.front(), "TagCodecs PCM");
    EXPECT_EQ(sink.rawNames.front(), "PCM" + std::string(125, '\0'));

    sink.events.clear();
    sink.rawNames.clear();
    // The result is not a plain count: below, a tag with one format gives 0 and a tag with none
    // gives -1.
    EXPECT_EQ(control.GetFormatsByTag("PCM"), 111);
    EXPECT_EQ(sink.events.front(), "TagFormats 8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(sink.rawNames.front().size(), 128u);

    const std::string info = control.GetTagInfo("PCM");
    EXPECT_TRUE(info.starts_with("Microsoft PCM Converter\r\n"));
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 4);
    EXPECT_TRUE(info.ends_with("\r\n"));
    EXPECT_EQ(control.GetTagInfo("No such tag"), "");
    EXPECT_EQ(control.GetTagInfo(""), info); // the first tag of the catalogue

    // A suggestion for 22050 Hz mono lists the PCM tag with its one suggested format.
    sink.events.clear();
    control.GetTags(1, 22050, 1, 16, ACM_SUGGEST);
    EXPECT_EQ(control.GetFormatsByTag("PCM"), 0);
    EXPECT_EQ(sink.events.back(), "TagFormats 22.050 kHz, 16 Bit, Mono");
}

TEST(CatalogueQueries, DriversWithoutFormatsAndAFailingEnumeration) {
    auto empty =
        test::MakeFakeDriver("Empty", {FakeTag{0x60, "Nothing", {}, {}},
                                       FakeTag{0x61, "One", {{FakeRecord(0x61), "only"}}, {}}});
    auto two = test::MakeFakeDriver("Two", {FakeTag{0x70, "Alpha", {{FakeRecord(0x70), "a"}}, {}},
                                            FakeTag{0x71, "Beta", {{FakeRecord(0x71), "b"}}, {}}});
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    {
        ScopedDriverSet set({empty, two});
        EXPECT_EQ(control.GetTags(0, 0, 0, 0, ACM_ALL), 2);
        // The first driver's first tag has no format: none of its tags is reported.
        EXPECT_EQ(sink.events, (std::vector<std::string>{"TagCodecs Alpha", "TagCodecs Beta"}));
        sink.events.clear();
        // GetTags reported nothing for this driver, yet its second tag can still be looked up by
        // name.
        EXPECT_EQ(control.GetFormatsByTag("One"), 0); // one format: result 0
        EXPECT_EQ(sink.events, std::vector<std::string>{"TagFormats only"});
        sink.events.clear();
        EXPECT_EQ(control.GetFormatsByTag("Nothing"), -1);
        // An unknown tag gives the same 0 as a tag with one format; only the absence of events
        // tells them apart.
        EXPECT_EQ(control.GetFormatsByTag("Zeta"), 0);
        EXPECT_TRUE(sink.events.empty());
    }
    two->enumStatus = MMSYSERR_ERROR;
    ScopedDriverSet set({empty, two});
    EXPECT_EQ(control.GetTags(0, 0, 0, 0, ACM_ALL), 0);
    EXPECT_EQ(sink.events, std::vector<std::string>{"Error 25 Could not enum codecs."});
}

} // namespace
} // namespace sonabrix
