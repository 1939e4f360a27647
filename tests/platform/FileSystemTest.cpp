/*
 * Runs the POSIX file layer against real files, FIFOs and devices, mostly in a temporary folder of
 * the test's own. A refused open gives kInvalidFileHandle, a failed read, write or seek gives -1,
 * and a read of 0 bytes means the end. Two things reach beyond a single handle: the interruption
 * of transfers and the active file system. The tests that change them put them back, since later
 * tests in the same process would otherwise see them.
 */
#include "platform/file/FileSystem.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <sonabrix/Interrupt.h>

#include "TestSupport.h"

namespace sonabrix::platform {
namespace {

using test::TempDir;

// The byte at offset n holds n + 1, so a byte read tells where it came from: 8 lies at offset 7.
const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

FileHandle OpenRead(const std::string& name) {
    return PosixFileSystem().Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TEST(FileSystem, OpenExistingNeedsAnOrdinaryFile) {
    TempDir dir;
    EXPECT_EQ(OpenRead(dir.File("missing")), kInvalidFileHandle);
    // open(2) itself lets a folder be opened for reading, so this refusal has to come from the
    // layer.
    EXPECT_EQ(OpenRead(dir.path().string()), kInvalidFileHandle);
    // OPEN_EXISTING does not create, not even for writing. The check below it asks for neither
    // reading nor writing, which is refused although CREATE_ALWAYS could make the file.
    EXPECT_EQ(PosixFileSystem().Open(dir.File("missing"), GENERIC_WRITE, 3, OPEN_EXISTING),
              kInvalidFileHandle);
    EXPECT_EQ(PosixFileSystem().Open(dir.File("x"), 0, 0, CREATE_ALWAYS), kInvalidFileHandle);
}

TEST(FileSystem, OpeningAFifoDoesNotWaitForAWriter) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // A plain blocking open for reading would hang here, as nobody ever opens the other end. With
    // no writer the read then reports the end, 0 bytes, instead of waiting.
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
        // Gives the Open below time to arrive first and wait. Without the delay the reader would
        // often be there already, and the waiting would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const FileHandle h = OpenRead(fifo);
        ASSERT_NE(h, kInvalidFileHandle);
        EXPECT_EQ(PosixFileSystem().Read(h, received), static_cast<int32_t>(kBytes.size()));
        PosixFileSystem().Close(h);
    });
    const FileHandle h = PosixFileSystem().Open(fifo, GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    // Ten bytes are less than PIPE_BUF, so they enter the pipe in one piece and the reader can
    // expect all of them from a single Read.
    EXPECT_EQ(PosixFileSystem().Write(h, kBytes), static_cast<int32_t>(kBytes.size()));
    PosixFileSystem().Close(h);
    // The other thread fills `received`, so it may be compared only after the join.
    reader.join();
    EXPECT_EQ(received, kBytes);
}

// Once transfers are interrupted, a write to a FIFO whose reader has stalled and a read of one
// whose writer has fails at once instead of waiting; a regular file is written as before, so
// a cancelled run still completes its file.
TEST(FileSystem, InterruptedTransfersNeverWaitForAStalledPeer) {
    // Resumes transfers however the test is left, since the interruption would outlast it. On the
    // normal way out this is the second call, after the one in the body.
    struct Resumed {
        ~Resumed() { ResumeTransfers(); }
    } resumed;
    TempDir dir;
    const auto fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader comes first: opened the other way round, the writer would wait for a reader that
    // this same thread has yet to open.
    const FileHandle reader = OpenRead(fifo);
    const FileHandle writer = PosixFileSystem().Open(fifo, GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(reader, kInvalidFileHandle);
    ASSERT_NE(writer, kInvalidFileHandle);
    std::vector<uint8_t> read(4);
    // Fill the pipe: a reader that takes nothing more.
    ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) | O_NONBLOCK);
    const std::vector<uint8_t> piece(4096);
    // Ends when write returns -1 because the pipe is full, which takes O_NONBLOCK: a blocking
    // write would hang here. The flag is cleared again afterwards, so that the -1 expected below
    // comes from the interruption and not from the descriptor's mode.
    while (::write(writer, piece.data(), piece.size()) > 0) {
    }
    ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    const FileHandle file =
        PosixFileSystem().Open(dir.File("file"), GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(file, kInvalidFileHandle);

    InterruptTransfers();
    EXPECT_TRUE(TransfersInterrupted());
    EXPECT_EQ(PosixFileSystem().Write(writer, kBytes), -1);
    EXPECT_EQ(PosixFileSystem().Write(file, kBytes), static_cast<int32_t>(kBytes.size()));
    // Drained, the pipe has nothing for its reader, whose writer stalls in turn.
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) | O_NONBLOCK);
    std::vector<uint8_t> drain(1 << 16);
    // The writer's end is still open, so an empty pipe gives -1 here and not the 0 of an ended
    // stream. That is also why a blocking read afterwards would wait.
    while (::read(reader, drain.data(), drain.size()) > 0) {
    }
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    EXPECT_EQ(PosixFileSystem().Read(reader, read), -1);
    ResumeTransfers();
    EXPECT_FALSE(TransfersInterrupted());
    // Write before read: the pipe is empty, and with transfers resumed a read would wait for good.
    // Of the ten bytes written, the read takes four.
    EXPECT_EQ(PosixFileSystem().Write(writer, kBytes), static_cast<int32_t>(kBytes.size()));
    EXPECT_EQ(PosixFileSystem().Read(reader, read), static_cast<int32_t>(read.size()));
    for (const FileHandle h : {reader, writer, file}) {
        PosixFileSystem().Close(h);
    }
    EXPECT_EQ(test::ReadFile(dir.File("file")), kBytes);
}

TEST(FileSystem, CreateAlwaysTruncatesAndWritesAppendAtThePosition) {
    TempDir dir;
    const auto name = dir.File("f.bin");
    test::WriteFile(name, std::vector<uint8_t>(100, 0xAA));
    FileSystem& fs = PosixFileSystem();
    const FileHandle h = fs.Open(name, GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    // The old 100 bytes are gone, so the end lies at 0. Two writes of ten bytes without a seek
    // between them then reach 20.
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
    // Counted from the end: 10 - 3 = 7. The refused seeks that follow start from this position and
    // must leave it at 7.
    EXPECT_EQ(fs.Seek(h, -3, FILE_END), 7);
    // Refused targets leave the position where it was.
    EXPECT_EQ(fs.Seek(h, -8, FILE_CURRENT), -1);
    // 7 plus the largest int64_t does not fit, and neither does 10 plus it from the end. Both sums
    // must be refused, not wrapped round. The last target is refused for its method, as 7 is none
    // of the three.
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
    // From position 7 of ten bytes only 8, 9 and 10 are left: a short read of 3, then 0 at the
    // end.
    EXPECT_EQ(fs.Read(h, buf), 3);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(fs.Read(h, buf), 0);
    fs.Close(h);
}

TEST(FileSystem, WriteToAFullDeviceFails) {
    FileSystem& fs = PosixFileSystem();
    // On Linux this device opens like a file but fails each write with ENOSPC, so the error shows
    // at Write and not at Open.
    const FileHandle h = fs.Open("/dev/full", GENERIC_WRITE, 3, CREATE_ALWAYS);
    ASSERT_NE(h, kInvalidFileHandle);
    EXPECT_EQ(fs.Write(h, kBytes), -1);
    fs.Close(h);
}

// The POSIX layer's kernel copy, its way through memory to a device, and the base layer's way
// through memory alike: a stretch from an offset, the source's position kept, the
// destination's moved past what was copied.
TEST(FileSystem, CopyFromMovesAStretchAndKeepsTheSourcePosition) {
    // Forwards the operations below to the POSIX layer but does not override CopyFrom, so a copy
    // through `plain` runs the base class's own version on the same real files. An override of
    // CopyFrom here would leave that version untested.
    class Plain final : public FileSystem {
    public:
        FileHandle Open(const std::string& n, uint32_t a, uint32_t s, uint32_t d) override {
            return PosixFileSystem().Open(n, a, s, d);
        }
        int32_t Read(FileHandle h, std::span<uint8_t> b) override {
            return PosixFileSystem().Read(h, b);
        }
        int32_t Write(FileHandle h, std::span<const uint8_t> b) override {
            return PosixFileSystem().Write(h, b);
        }
        int64_t Seek(FileHandle h, int64_t d, uint32_t m) override {
            return PosixFileSystem().Seek(h, d, m);
        }
        void Close(FileHandle h) override { PosixFileSystem().Close(h); }
        bool Flush(FileHandle h) override { return PosixFileSystem().Flush(h); }
        bool SetPermissions(FileHandle h, uint32_t p) override {
            return PosixFileSystem().SetPermissions(h, p);
        }
        FileFacts Facts(const std::string& n) override { return PosixFileSystem().Facts(n); }
        bool Rename(const std::string& f, const std::string& t) override {
            return PosixFileSystem().Rename(f, t);
        }
        bool Remove(const std::string& n) override { return PosixFileSystem().Remove(n); }
        bool FlushFolder(const std::string& f) override { return PosixFileSystem().FlushFolder(f); }
        FileFault LastFault() const override { return PosixFileSystem().LastFault(); }
    } plain;
    struct Case {
        const char* name;
        FileSystem& fs;
        std::string destination; // empty: a new file
        int64_t offset, bytes;
        int64_t copied;
        bool failed;
    };
    std::vector<uint8_t> source(200000);
    for (std::size_t i = 0; i < source.size(); ++i) {
        // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern so that a stretch copied
        // from a wrong offset shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo
        // 256.
        source[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    // A stretch past the end is cut short without being a failure: from 190000 of 200000 bytes,
    // 50000 asked for give 10000. The case of 3 + 199997 stops exactly at the end. Only the full
    // device fails, with nothing copied.
    const Case cases[] = {
        {"kernel copy", PosixFileSystem(), "", 1000, 150000, 150000, false},
        {"kernel copy past the end", PosixFileSystem(), "", 190000, 50000, 10000, false},
        {"to a device", PosixFileSystem(), "/dev/null", 5, 100000, 100000, false},
        {"to a full device", PosixFileSystem(), "/dev/full", 5, 100, 0, true},
        {"through memory", plain, "", 3, 199997, 199997, false},
        {"through memory past the end", plain, "", 150000, 80000, 50000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::WriteFile(dir.File("in"), source);
        const FileHandle from = OpenRead(dir.File("in"));
        // A position that is none of the offsets in the table: a copy that starts from it instead
        // of c.offset, or leaves it moved, is noticed.
        ASSERT_EQ(c.fs.Seek(from, 77, FILE_BEGIN), 77);
        const std::string out = c.destination.empty() ? dir.File("out") : c.destination;
        const FileHandle to = c.fs.Open(out, GENERIC_WRITE, 3, CREATE_ALWAYS);
        ASSERT_NE(to, kInvalidFileHandle);
        // Into a file behind what it already holds.
        const std::vector<uint8_t> prefix = {9, 9, 9};
        // Only new files get the prefix; /dev/full would refuse it before the copy is even tried.
        if (c.destination.empty()) {
            ASSERT_EQ(c.fs.Write(to, prefix), 3);
        }
        const CopyResult r = c.fs.CopyFrom(to, from, c.offset, c.bytes);
        EXPECT_EQ(r.copied, c.copied);
        EXPECT_EQ(r.failed, c.failed);
        // Asked directly after the copy, before another call on the file system can replace the
        // fault.
        if (c.failed) {
            EXPECT_EQ(c.fs.LastFault(), FileFault::NoSpace);
        }
        EXPECT_EQ(c.fs.Seek(from, 0, FILE_CURRENT), 77);
        if (c.destination.empty()) {
            EXPECT_EQ(c.fs.Seek(to, 0, FILE_CURRENT), 3 + c.copied);
            std::vector<uint8_t> expected = prefix;
            expected.insert(expected.end(), source.begin() + c.offset,
                            source.begin() + c.offset + c.copied);
            c.fs.Close(to);
            EXPECT_EQ(test::ReadFile(out), expected);
        } else {
            c.fs.Close(to);
        }
        c.fs.Close(from);
    }
}

// Nests two replacements, so that the end of the inner scope must bring back `outer`, the one
// before it, and not simply the POSIX default.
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
