/*
 * Builds real entries in a temporary directory and checks that IsOrdinaryFile accepts a name only
 * if it leads, directly or through a symlink, to an existing regular file.
 */
#include "platform/host/Directory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"

namespace sonabrix::platform {
namespace {

TEST(Directory, OnlyOrdinaryFilesMatch) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    test::WriteFile(dir.File("a.wav"), std::vector<uint8_t>{1});
    test::WriteFile(dir.File(".hidden.wav"), std::vector<uint8_t>{1});
    fs::create_directory(dir.path() / "folder.wav");
    fs::create_symlink(dir.path() / "a.wav", dir.path() / "link.wav");
    // gone.wav is never created, so the link itself exists while its target does not.
    fs::create_symlink(dir.path() / "gone.wav", dir.path() / "dangling.wav");
    ASSERT_EQ(::mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);

    // Names are taken literally: "*.wav" matches nothing even though a.wav is there. A leading dot
    // makes no difference.
    const struct {
        std::string name;
        bool ordinary;
    } cases[] = {
        {dir.File("a.wav"), true},
        {dir.File(".hidden.wav"), true},
        {dir.File("link.wav"), true},
        {dir.File("dangling.wav"), false},
        {dir.File("folder.wav"), false},
        {dir.File("fifo.wav"), false},
        {dir.File("*.wav"), false},
        {dir.File("missing.wav"), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOrdinaryFile(c.name), c.ordinary) << c.name;
    }
}

} // namespace
} // namespace sonabrix::platform
