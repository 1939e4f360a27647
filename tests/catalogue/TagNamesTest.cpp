#include <algorithm>
#include <gtest/gtest.h>
#include <set>

#include <sonabrix/TagNames.h>
#include <sonabrix/cSonabrix.h>

namespace sonabrix {
namespace {

const std::vector<TagName> kTags = {{"PCM", "pcm"},
                                    {"IMA ADPCM", "ima"},
                                    {"Microsoft ADPCM", "msadpcm"},
                                    {"GSM 6.10", "gsm"},
                                    {"Other", ""}};

std::vector<std::string> Names(const std::vector<TagName>& tags) {
    std::vector<std::string> names;
    for (const auto& t : tags) {
        names.push_back(t.name);
    }
    return names;
}

// A whole name or alias in any letter case names its one tag, though other names contain it;
// a part names every tag it is part of; what is part of none names none.
TEST(TagNames, TagsByWholeNameOrAliasElseByPart) {
    const struct {
        const char* text;
        std::vector<std::string> named;
        bool exact; // TagNamed finds it
    } cases[] = {
        {"IMA ADPCM", {"IMA ADPCM"}, true},
        {"ima adpcm", {"IMA ADPCM"}, true},
        {"IMA", {"IMA ADPCM"}, true}, // the alias, in another case
        {"msadpcm", {"Microsoft ADPCM"}, true},
        {"pcm", {"PCM"}, true}, // though "IMA ADPCM" holds it
        {"adpcm", {"IMA ADPCM", "Microsoft ADPCM"}, false},
        {"Micro", {"Microsoft ADPCM"}, false},
        {"6.1", {"GSM 6.10"}, false},
        {"oth", {"Other"}, false},
        {"nosuch", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Names(TagsNamed(kTags, c.text)), c.named);
        const auto exact = TagNamed(kTags, c.text);
        EXPECT_EQ(exact.has_value(), c.exact);
        if (exact) {
            EXPECT_EQ(exact->name, c.named.front());
        }
    }
}

// A format by its whole name, else by each comma-separated part of the text as a whole part.
TEST(TagNames, FormatsByWholeNameElseByWholeParts) {
    const std::vector<std::string> formats = {"8.000 kHz, 8 Bit, Mono", "48.000 kHz, 8 Bit, Mono",
                                              "8.000 kHz, 16 Bit, Stereo"};
    const struct {
        const char* text;
        std::vector<std::string> named;
    } cases[] = {
        {"8.000 kHz, 8 Bit, Mono", {"8.000 kHz, 8 Bit, Mono"}},
        {"48.000 KHZ, 8 BIT, MONO", {"48.000 kHz, 8 Bit, Mono"}},
        {"8.000 kHz", {"8.000 kHz, 8 Bit, Mono", "8.000 kHz, 16 Bit, Stereo"}},
        {"Mono , 8 Bit", {"8.000 kHz, 8 Bit, Mono", "48.000 kHz, 8 Bit, Mono"}},
        {"Stereo", {"8.000 kHz, 16 Bit, Stereo"}},
        {"8 Bi", {}},
        {"Mono,", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatsNamed(formats, c.text), c.named);
    }
}

TEST(TagNames, TheNearestNameIsAFewEditsAwayOrItsBeginning) {
    const std::vector<std::string> names = {"convert", "info", "formats", "tags"};
    EXPECT_EQ(NearestName("convrt", names), "convert");
    EXPECT_EQ(NearestName("form", names), "formats");
    EXPECT_EQ(NearestName("tag", names), "tags");
    EXPECT_EQ(NearestName("xyzzy", names), std::nullopt);
}

// Every installed tag has an alias from its codec's row, each its own, and the listing carries
// it with every format of the tag.
TEST(TagNames, EveryInstalledTagHasItsOwnAlias) {
    cSonabrix control;
    control.Init();
    const auto listed = control.ListedFormats();
    const auto tags = ListedTags(listed);
    ASSERT_GE(tags.size(), 8u);
    std::set<std::string> aliases;
    for (const auto& t : tags) {
        SCOPED_TRACE(t.name);
        EXPECT_FALSE(t.alias.empty());
        EXPECT_TRUE(aliases.insert(t.alias).second);
        EXPECT_EQ(TagNamed(tags, t.alias), t);
    }
    for (const auto& f : listed) {
        EXPECT_EQ(std::ranges::find(tags, f.tagName, &TagName::name)->alias, f.tagAlias);
    }
    EXPECT_EQ(TagNamed(tags, "ima").value_or(TagName{}).name, "IMA ADPCM");
}

} // namespace
} // namespace sonabrix
