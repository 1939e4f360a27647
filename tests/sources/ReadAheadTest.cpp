// The MP3 source's read-ahead buffer against the file read directly: every mix of small and
// large reads and seeks gives the bytes at the same positions, and failures stay failures.
#include "sources/mp3/ReadAhead.h"

#include <gtest/gtest.h>
#include <vector>

#include "TestSupport.h"

namespace sonabrix {
namespace {

struct Step {
    enum Kind { Read, Seek } kind;
    int64_t value;       // bytes to read, or the seek's distance
    uint32_t method = 0; // of a seek
};

TEST(ReadAhead, ReadsAndSeeksAsTheFileDoes) {
    const test::TempDir dir;
    const auto path = dir.File("bytes");
    const auto bytes = test::NoiseBytes(200000, 5);
    test::WriteFile(path, bytes);
    using K = Step::Kind;
    const std::vector<Step> steps = {
        {K::Read, 4},        {K::Read, 417},  {K::Seek, -100, 1}, {K::Read, 300},
        {K::Seek, 70000, 0}, {K::Read, 1},    {K::Read, 100000},  {K::Seek, -10, 2},
        {K::Read, 64},       {K::Seek, 0, 0}, {K::Read, 65536},   {K::Read, 3},
        {K::Seek, 65000, 0}, {K::Read, 2000}, {K::Seek, 5, 1},    {K::Read, 250000},
        {K::Read, 10},
    };
    FileRef direct = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    FileRef buffered = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ReadAhead reader(buffered);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        if (s.kind == K::Seek) {
            EXPECT_EQ(reader.Seek(s.value, s.method), FileSeek(direct, s.value, s.method));
            continue;
        }
        std::vector<uint8_t> want(static_cast<std::size_t>(s.value));
        std::vector<uint8_t> got(want.size());
        const int32_t n = FileRead(direct, want);
        EXPECT_EQ(reader.Read(got), n);
        EXPECT_EQ(got, want);
    }
    // Forgetting the buffer leaves the file where the reads stopped.
    reader.Seek(1234, 0);
    reader.Forget();
    EXPECT_EQ(FilePos(buffered), 1234);
    CloseFileHandle(direct);
    CloseFileHandle(buffered);
}

TEST(ReadAhead, AFailedReadIsReported) {
    const test::TempDir dir;
    const auto path = dir.File("bytes");
    test::WriteFile(path, test::NoiseBytes(300000, 6));
    test::FaultyFileSystem faulty;
    faulty.failReadsAfter = 100000;
    const platform::ScopedFileSystem scope(faulty);
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ReadAhead reader(file);
    std::vector<uint8_t> piece(1000);
    int64_t total = 0;
    int64_t got = 0;
    while ((got = reader.Read(piece)) > 0) {
        total += got;
    }
    EXPECT_EQ(got, -1);
    EXPECT_LE(total, 100000);
    CloseFileHandle(file);
}

} // namespace
} // namespace sonabrix
