/*
 * Checks how a wanted name is looked up in a list: PickName chooses the entry, TrimAtNul cuts a
 * name at its first NUL, and NameBegins and NameContains compare bytes without folding case.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <sonabrix/Names.h>

namespace sonabrix {
namespace {

using namespace std::string_literals;

TEST(NameSearch, TakesTheLastContainingNameUnlessOneIsExact) {
    const std::vector<std::string> rates{"8.000 kHz, 8 Bit, Mono", "48.000 kHz, 8 Bit, Mono",
                                         "44.100 kHz, 8 Bit, Mono"};
    // "8.000 kHz" equals no entry but lies inside both the first and "48.000 kHz, 8 Bit, Mono", so
    // the later of the two is picked.
    const struct {
        std::string wanted;
        std::optional<std::string> picked;
    } cases[] = {
        {"Mono", "44.100 kHz, 8 Bit, Mono"},
        {"8.000 kHz", "48.000 kHz, 8 Bit, Mono"},
        {"8.000 kHz, 8 Bit, Mono", "8.000 kHz, 8 Bit, Mono"}, // exact, though a later one holds it
        {"mono", std::nullopt},                               // case counts
        {"", std::nullopt},
        {"Stereo", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(PickName(rates, c.wanted), c.picked);
    }
    // A name area's NULs are part of the text searched, and cut off for the exact comparison.
    const std::string padded = "8.000 kHz, 8 Bit, Mono"s + std::string(10, '\0');
    EXPECT_EQ(PickName({padded, "48.000 kHz, 8 Bit, Mono"}, "8.000 kHz, 8 Bit, Mono"), padded);
}

TEST(Names, TrimAndCompareByteForByte) {
    // The s suffix keeps both NULs and the x in the string; a plain literal converted from a char
    // pointer would already end at PCM.
    EXPECT_EQ(TrimAtNul("PCM\0\0x"s), "PCM");
    EXPECT_EQ(TrimAtNul("PCM"), "PCM");
    EXPECT_EQ(TrimAtNul(""), "");
    EXPECT_TRUE(NameBegins("IMA ADPCM", "IMA"));
    EXPECT_FALSE(NameBegins("IMA", "IMA ADPCM"));
    EXPECT_TRUE(NameBegins("IMA", ""));
    EXPECT_TRUE(NameContains("IMA ADPCM", "PCM"));
    EXPECT_FALSE(NameContains("IMA ADPCM", "pcm"));
}

} // namespace
} // namespace sonabrix
