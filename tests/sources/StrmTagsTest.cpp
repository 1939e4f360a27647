/*
 * Pins the tag list's contract: entries keep their insertion order and repeated names, positions
 * count from 1, and a bad position raises an AutomationError without changing the list.
 */
#include "sources/StrmTags.h"

#include <gtest/gtest.h>

#include <sonabrix/AutomationError.h>

namespace sonabrix {
namespace {

TEST(StrmTags, NamesRepeatAndPositionsStartAtOne) {
    StrmTags tags;
    tags.AddTag("ARTIST", "1");
    tags.AddTag("ARTIST", "2");
    ASSERT_EQ(tags.TagCount(), 2);
    EXPECT_EQ(tags.TagItem(1)->TagValue(), "1");
    EXPECT_EQ(tags.TagItem(2)->TagValue(), "2");
    EXPECT_EQ(tags.TagItem(2)->TagName(), "ARTIST");
    std::vector<std::string> values;
    for (const auto& t : tags) {
        values.push_back(t->TagValue());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));
    tags.ClearTags();
    EXPECT_EQ(tags.TagCount(), 0);
}

TEST(StrmTags, PositionOutsideTheListIsAnError) {
    StrmTags tags;
    tags.AddTag("a", "b");
    // With one tag held, 0 and 2 lie on either side of the only valid position, 1; -1 covers
    // negative input.
    for (int32_t position : {0, 2, -1}) {
        try {
            tags.TagItem(position);
            FAIL() << position;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.number(), 9);
            EXPECT_EQ(e.description(), "Subscript out of range");
        }
    }
    EXPECT_EQ(tags.TagCount(), 1);
}

} // namespace
} // namespace sonabrix
