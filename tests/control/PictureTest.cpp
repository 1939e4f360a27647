// The control's picture: the bytes embedded in the library are resources/control.png, a 48 x 48
// PNG that another decoder reads whole.
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "TestSupport.h"

namespace sonabrix {
namespace {

constexpr uint32_t kSide = 48;

// PNG stores its numbers big-endian.
uint32_t ReadBE32(std::span<const uint8_t> b, std::size_t at) {
    // Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
           (static_cast<uint32_t>(b[at + 2]) << 8) | static_cast<uint32_t>(b[at + 3]);
}

TEST(Picture, IsTheResourceFile) {
    const auto picture = cSonabrix::Picture();
    const auto file = test::ReadFile((test::SourceDir() / "resources" / "control.png").string());
    EXPECT_TRUE(std::ranges::equal(picture, file));
}

TEST(Picture, StartsWithTheSignatureAndASquareHeader) {
    const auto picture = cSonabrix::Picture();
    const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 8 bytes of signature and 25 of the IHDR chunk: length, type, 13 bytes of data and a
    // checksum. The reads below stay within these.
    ASSERT_GE(picture.size(), 33u);
    EXPECT_TRUE(std::ranges::equal(picture.first(8), signature));
    EXPECT_EQ(ReadBE32(picture, 8), 13u);
    EXPECT_EQ(std::string(picture.begin() + 12, picture.begin() + 16), "IHDR");
    EXPECT_EQ(ReadBE32(picture, 16), kSide);
    EXPECT_EQ(ReadBE32(picture, 20), kSide);
}

TEST(Picture, DecodesWholeInTwoColours) {
    const test::TempDir dir;
    test::WriteFile(dir.File("control.png"), cSonabrix::Picture());
    // The explode flag makes ffmpeg stop at a bad checksum, so a damaged picture gives too few
    // bytes.
    const std::string rgb =
        test::CommandOutput("ffmpeg -v error -err_detect crccheck+explode -i '" +
                            dir.File("control.png") + "' -f rawvideo -pix_fmt rgb24 -");
    // 48 * 48 * 3 is 6912. Being a multiple of three, it also keeps the loop's i + 2 in range.
    ASSERT_EQ(rgb.size(), std::size_t{kSide} * kSide * 3);
    // The set keeps one entry per distinct pixel value, so its size is the number of colours.
    std::set<std::tuple<char, char, char>> colours;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        colours.emplace(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
    EXPECT_EQ(colours.size(), 2u);
}

} // namespace
} // namespace sonabrix
