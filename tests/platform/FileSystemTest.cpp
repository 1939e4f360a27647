#include "platform/file/FileSystem.h"

#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <thread>

#include "TestSupport.h"

namespace sonabrix::platform {
namespace {

using test::TempDir;

const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

FileHandle OpenRead(const std::string& name) {
    return PosixFileSystem().Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TEST(FileSystem, OpenExistingNeedsAnOrdinaryFile) {
    TempDir dir;
    EXPECT_EQ(OpenRead(dir.File("missing")), kInvalidFileHandle);
    EXPECT_EQ(OpenRead(dir.path().string()), kInvalidFileHandle);
    EXPECT_EQ(PosixFileSystem().Open(dir.File("missing"), GENERIC_WRITE, 3, OPEN_EXISTING),
              kInvalidFileHandle);
    EXPECT_EQ(PosixFileSystem().Open(dir.File("x"), 0, 0, CREATE_ALWAYS), kInvalidFileHandle);
}

TEST(FileSystem, OpeningAFifoDoesNotWaitForAWriter) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const FileHandle h = OpenRead(dir.File("fifo"));
    ASSERT_NE(h, kInvalidFileHandle);
    std::vector<uint8_t> buf(4);
    EXPECT_EQ(PosixFileSystem().Read(h, buf), 0);
    PosixFileSystem().Close(h);
}

// A FIFO's writer that comes before its reader waits for it, as a player started after the
// conversion reads what it writes.
TEST(FileSystem, WritingAFifoWaitsForItsReader) {
    TempDir dir;
    const auto fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> received(kBytes.size());
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const FileHandle h = OpenRead(fifo);
        ASSERT_NE(h, kInvalidFileHandle);
        EXPECT_EQ(PosixFileSystem().Read(h, received), static_cast<int32_t>(kBytes.size()));
        PosixFileSystem().Close(h);
    });
    const FileHandle h = PosixFileSystem().Open(fifo, GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(PosixFileSystem().Write(h, kBytes), static_cast<int32_t>(kBytes.size()));
    PosixFileSystem().Close(h);
    reader.join();
    EXPECT_EQ(received, kBytes);
}

TEST(FileSystem, CreateAlwaysTruncatesAndWritesAppendAtThePosition) {
    TempDir dir;
    const auto name = dir.File("f.bin");
    test::WriteFile(name, std::vector<uint8_t>(100, 0xAA));
    FileSystem& fs = PosixFileSystem();
    const FileHandle h = fs.Open(name, GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(fs.Seek(h, 0, FILE_END), 0);
    EXPECT_EQ(fs.Write(h, kBytes), 10);
    EXPECT_EQ(fs.Write(h, kBytes), 10);
    EXPECT_EQ(fs.Seek(h, 0, FILE_END), 20);
    fs.Close(h);
    auto expected = kBytes;
    expected.insert(expected.end(), kBytes.begin(), kBytes.end());
    EXPECT_EQ(test::ReadFile(name), expected);
}

TEST(FileSystem, SeekMethodsAndRefusedTargets) {
    TempDir dir;
    const auto name = dir.File("f.bin");
    test::WriteFile(name, kBytes);
    FileSystem& fs = PosixFileSystem();
    const FileHandle h = OpenRead(name);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(fs.Seek(h, 4, FILE_BEGIN), 4);
    EXPECT_EQ(fs.Seek(h, 2, FILE_CURRENT), 6);
    EXPECT_EQ(fs.Seek(h, -3, FILE_END), 7);
    // Refused targets leave the position where it was.
    EXPECT_EQ(fs.Seek(h, -8, FILE_CURRENT), -1);
    EXPECT_EQ(fs.Seek(h, std::numeric_limits<int64_t>::max(), FILE_CURRENT), -1);
    EXPECT_EQ(fs.Seek(h, std::numeric_limits<int64_t>::max(), FILE_END), -1);
    EXPECT_EQ(fs.Seek(h, 0, 7), -1);
    EXPECT_EQ(fs.Seek(h, 0, FILE_CURRENT), 7);
    // Positions are 64-bit: past 4 GiB, and past the end of the file, are reachable.
    EXPECT_EQ(fs.Seek(h, 0x1'0000'0005, FILE_BEGIN), 0x1'0000'0005);
    EXPECT_EQ(fs.Seek(h, 0, FILE_CURRENT), 0x1'0000'0005);
    EXPECT_EQ(fs.Seek(h, -0x1'0000'0000, FILE_CURRENT), 5);
    EXPECT_EQ(fs.Seek(h, 2, FILE_CURRENT), 7);
    std::vector<uint8_t> buf(10);
    EXPECT_EQ(fs.Read(h, buf), 3);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(fs.Read(h, buf), 0);
    fs.Close(h);
}

TEST(FileSystem, WriteToAFullDeviceFails) {
    FileSystem& fs = PosixFileSystem();
    const FileHandle h = fs.Open("/dev/full", GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(fs.Write(h, kBytes), -1);
    fs.Close(h);
}

TEST(FileSystem, ScopedFileSystemReplacesAndRestores) {
    test::FaultyFileSystem outer;
    test::FaultyFileSystem inner;
    EXPECT_EQ(&ActiveFileSystem(), &PosixFileSystem());
    {
        ScopedFileSystem a(outer);
        EXPECT_EQ(&ActiveFileSystem(), &outer);
        {
            ScopedFileSystem b(inner);
            EXPECT_EQ(&ActiveFileSystem(), &inner);
        }
        EXPECT_EQ(&ActiveFileSystem(), &outer);
    }
    EXPECT_EQ(&ActiveFileSystem(), &PosixFileSystem());
}

} // namespace
} // namespace sonabrix::platform
