/*
 * Runs the acm driver functions against fake drivers whose answers and failures each test chooses.
 * A ScopedDriverSet installs the fakes for its scope, and EnumIds collects their ids in
 * registration order, so ids[0] belongs to the first driver listed. Those ids are what the details
 * and open calls take; opening gives a handle for the tag and metric calls, valid until it is
 * closed.
 */
#include <gtest/gtest.h>

#include "FakeDrivers.h"
#include "platform/acm/Acm.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using test::FakeTag;
using test::MakeFakeDriver;

// Keeps the whole area with its NULs, so a comparison also covers the padding.
std::string Text(std::span<const char> area) {
    return std::string(area.begin(), area.end());
}

// The 42 must come back to the callback unchanged. The callback returns false once stopAfter ids
// are in: with 2, the second id is stored and then ends the enumeration. The default of 99 is more
// than any test here registers.
std::vector<HACMDRIVERID> EnumIds(MMRESULT* result = nullptr, std::size_t stopAfter = 99) {
    std::vector<HACMDRIVERID> ids;
    const MMRESULT r = acmDriverEnum(
        [&](HACMDRIVERID id, uintptr_t instance, uint32_t) {
            EXPECT_EQ(instance, 42u);
            ids.push_back(id);
            return ids.size() < stopAfter;
        },
        42, 0);
    if (result != nullptr) {
        *result = r;
    }
    return ids;
}

TEST(AcmDrivers, EnumerationInRegistrationOrderAndItsFailure) {
    auto a = MakeFakeDriver("A", {});
    auto b = MakeFakeDriver("B", {});
    auto c = MakeFakeDriver("C", {});
    {
        ScopedDriverSet set({a, b, c});
        // Starts as a non-zero value, so the check for success proves that the status was really
        // written.
        MMRESULT r = 1;
        const auto ids = EnumIds(&r);
        EXPECT_EQ(r, MMSYSERR_NOERROR);
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(FindDriver(ids[0]), a);
        EXPECT_EQ(FindDriver(ids[2]), c);
        EXPECT_EQ(EnumIds(nullptr, 2).size(), 2u); // the callback stops it
    }
    // The second driver now fails, so one id is delivered before the error is returned and the
    // third driver is not reached.
    b->enumStatus = MMSYSERR_NOMEM;
    ScopedDriverSet set({a, b, c});
    MMRESULT r = 0;
    EXPECT_EQ(EnumIds(&r).size(), 1u);
    EXPECT_EQ(r, MMSYSERR_NOMEM);
    EXPECT_EQ(acmDriverEnum({}, 0, 0), MMSYSERR_INVALPARAM);
}

TEST(AcmDrivers, ReplacedSetsNeverReuseIds) {
    HACMDRIVERID old = 0;
    {
        ScopedDriverSet set({MakeFakeDriver("A", {})});
        old = EnumIds().at(0);
    }
    // The first set is gone at this point. The new driver takes the same place in the list, yet
    // the old id must neither match it nor be accepted.
    ScopedDriverSet set({MakeFakeDriver("B", {})});
    EXPECT_NE(EnumIds().at(0), old);
    ACMDRIVERDETAILSA d;
    EXPECT_EQ(acmDriverDetailsA(old, d, 0), MMSYSERR_INVALHANDLE);
}

TEST(AcmDrivers, DetailsAreNulPaddedAndCutToTheirAreas) {
    auto drv = MakeFakeDriver(std::string(200, 'L'), {FakeTag{7, "u", {}, {}}});
    drv->texts.shortName = "short";
    drv->texts.features = "features";
    auto failing = MakeFakeDriver("F", {});
    failing->detailsResult = MMSYSERR_ERROR;
    ScopedDriverSet set({drv, failing});
    const auto ids = EnumIds();
    ACMDRIVERDETAILSA d;
    ASSERT_EQ(acmDriverDetailsA(ids[0], d, 0), MMSYSERR_NOERROR);
    // The short name's area has 32 characters: 5 of text and 27 NULs. The long name's has 128, so
    // 200 letters are cut to 127 and a closing NUL.
    EXPECT_EQ(Text(d.szShortName), "short" + std::string(27, '\0'));
    EXPECT_EQ(Text(d.szLongName), std::string(127, 'L') + '\0');
    // The length 9 is needed to get the NUL into the expected string; without it the constructor
    // would stop at the NUL.
    EXPECT_EQ(Text(d.szFeatures).substr(0, 9), std::string("features\0", 9));
    EXPECT_EQ(d.cFormatTags, 1u);
    EXPECT_EQ(acmDriverDetailsA(ids[1], d, 0), MMSYSERR_ERROR);
    EXPECT_EQ(acmDriverDetailsA(ids[0], d, 1), MMSYSERR_INVALFLAG);
}

TEST(AcmDrivers, OpenCloseTagsAndMetrics) {
    // The 32 extra bytes follow the 18-byte header, which makes this a record of 50 bytes, the
    // maximum format size expected below.
    const auto rec50 = test::FakeRecord(0x50, 1, 8000, 0, std::vector<uint8_t>(32));
    auto drv = MakeFakeDriver("D", {FakeTag{0x50, "Fifty", {{rec50, "f"}}, {}},
                                    FakeTag{0x51, "Fifty-one", {}, {}},
                                    FakeTag{0x52, "Fifty-two", {}, {}}});
    // The tag enumeration is to fail after two of the three tags.
    drv->tagFailure = test::EnumFailure{MMSYSERR_NOMEM, 2};
    auto shut = MakeFakeDriver("S", {});
    shut->openResult = MMSYSERR_ERROR;
    ScopedDriverSet set({drv, shut});
    const auto ids = EnumIds();

    HACMDRIVER had = 0;
    EXPECT_EQ(acmDriverOpen(had, ids[1], 0), MMSYSERR_ERROR);
    ASSERT_EQ(acmDriverOpen(had, ids[0], 0), MMSYSERR_NOERROR);
    ASSERT_NE(had, 0u);

    std::vector<std::pair<uint32_t, std::string>> seen;
    ACMFORMATTAGDETAILSA t;
    const MMRESULT r = acmFormatTagEnumA(
        had, t,
        [&](HACMDRIVERID id, ACMFORMATTAGDETAILSA& rec, uintptr_t, uint32_t) {
            EXPECT_EQ(id, ids[0]);
            EXPECT_EQ(rec.dwFormatTagIndex, seen.size());
            // c_str() ends the text at the first NUL, dropping the padding that Text keeps.
            seen.emplace_back(rec.dwFormatTag, Text(rec.szFormatTag).c_str());
            return true;
        },
        0, 0);
    EXPECT_EQ(r, MMSYSERR_NOMEM); // after the two tags it delivered
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{{0x50, "Fifty"},
                                                                   {0x51, "Fifty-one"}}));
    uint32_t size = 0;
    EXPECT_EQ(acmMetrics(had, ACM_METRIC_MAX_SIZE_FORMAT, size), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(acmMetrics(had, 1, size), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(acmDriverClose(had, 0), MMSYSERR_NOERROR);
    // A closed handle is refused both by a second close and by the metrics call that worked
    // before.
    EXPECT_EQ(acmDriverClose(had, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmMetrics(had, ACM_METRIC_MAX_SIZE_FORMAT, size), MMSYSERR_INVALHANDLE);
}

} // namespace
} // namespace sonabrix
