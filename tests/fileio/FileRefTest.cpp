/*
 * Runs the FileRef functions on small files in a temporary folder and checks what they return. A
 * reference comes from OpenFileHandle, carries handle and name through reads, writes and seeks,
 * and gives the handle up by closing, by a move or at the end of its scope. Failure shows in the
 * values: -1 for a handle or a position, 0 for a transfer.
 */
#include "fileio/FileRef.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace sonabrix {
namespace {

using test::TempDir;

FileRef OpenRead(const std::string& name) {
    return OpenFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TEST(FileRef, FileExistsOnlyForFilesThatOpenForReading) {
    TempDir dir;
    test::WriteFile(dir.File("a"), std::vector<uint8_t>{1, 2});
    EXPECT_TRUE(FileExists(dir.File("a")));
    EXPECT_FALSE(FileExists(dir.File("missing")));
    // A folder is there too, but it does not count as a file.
    EXPECT_FALSE(FileExists(dir.path().string()));
}

TEST(FileRef, ClosedReferenceTransfersNothing) {
    FileRef closed;
    std::vector<uint8_t> buf(4);
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(FileRead(closed, buf), 0);
    EXPECT_EQ(FileWrite(closed, buf), 0);
    // Origin 2 counts from the end and 0 from the start, as the seeks on an open file below show.
    EXPECT_EQ(FileSeek(closed, 0, 2), -1);
    EXPECT_EQ(FilePos(closed), -1);
    CloseFileHandle(closed);
    EXPECT_EQ(closed.handle(), -1);
}

TEST(FileRef, FailedOpenKeepsTheNameAndCloseClearsIt) {
    TempDir dir;
    FileRef missing = OpenRead(dir.File("missing"));
    EXPECT_EQ(missing.handle(), -1);
    EXPECT_EQ(missing.name(), dir.File("missing"));

    test::WriteFile(dir.File("a"), std::vector<uint8_t>{1, 2, 3});
    FileRef file = OpenRead(dir.File("a"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.name(), dir.File("a"));
    CloseFileHandle(file);
    EXPECT_EQ(file.handle(), -1);
    EXPECT_EQ(file.name(), "");
}

TEST(FileRef, ReadWriteSeekThroughTheReference) {
    TempDir dir;
    const auto name = dir.File("a");
    {
        FileRef out =
            OpenFileHandle(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
        const std::vector<uint8_t> bytes = {9, 8, 7, 6, 5};
        EXPECT_EQ(FileWrite(out, bytes), 5);
        EXPECT_EQ(FileSeek(out, 0, 2), 5);
        EXPECT_EQ(FileSeek(out, 0, 0), 0);
        // Overwrites the 9 in place, leaving 1, 8, 7, 6, 5.
        EXPECT_EQ(FileWrite(out, std::vector<uint8_t>{1}), 1);
    }
    FileRef in = OpenRead(name);
    std::vector<uint8_t> buf(8);
    EXPECT_EQ(FileSeek(in, 3, 0), 3);
    EXPECT_EQ(FilePos(in), 3);
    // From position 3 only 6 and 5 remain, so a buffer of 8 gets 2 bytes; the next read, at the
    // end, gives 0.
    EXPECT_EQ(FileRead(in, buf), 2);
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(FileRead(in, buf), 0);
    EXPECT_EQ(FileSeek(in, 0, 0), 0);
    EXPECT_EQ(FileRead(in, std::span(buf).first(1)), 1);
    EXPECT_EQ(buf[0], 1);
}

TEST(FileRef, HandlesAreClosedExactlyOnce) {
    TempDir dir;
    test::WriteFile(dir.File("a"), std::vector<uint8_t>{1});
    test::FaultyFileSystem fs;
    {
        platform::ScopedFileSystem scope(fs);
        EXPECT_TRUE(FileExists(dir.File("a")));
        FileRef a = OpenRead(dir.File("a"));
        FileRef b = std::move(a);
        EXPECT_FALSE(a.IsOpen());
        FileRef c = OpenRead(dir.File("a"));
        c = std::move(b); // closes c's own handle first
        EXPECT_TRUE(c.IsOpen());
    }
    // FileExists, a and c open one handle each; the moves hand handles over without opening any.
    EXPECT_EQ(fs.opens, 3);
    EXPECT_EQ(fs.closes, 3);
}

} // namespace
} // namespace sonabrix
