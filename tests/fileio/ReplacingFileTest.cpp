// The destination rules: what a name may stand for, and how the output takes its place.
#include "fileio/ReplacingFile.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "fileio/Destination.h"

namespace sonabrix {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The two contents differ in length as well as in their bytes, so a mixture or a partial write
// cannot be mistaken for either.
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'f', 'i', 'l', 'e'};

// ASSERT_EQ ends only this helper, not the test that called it, which goes on after a short write
// has been reported.
void Write(ReplacingFile& file, std::span<const uint8_t> bytes) {
    ASSERT_EQ(FileWrite(file.file(), bytes), static_cast<int32_t>(bytes.size()));
}

uint32_t Permissions(const std::string& path) {
    // Zeroed so that a failed stat is reported and then gives 0. The call follows links, and the
    // mask below leaves out the file type bits.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(Destination, NamesThatCannotTakeTheOutputAreRefusedUpFront) {
    TempDir dir;
    fs::create_directory(dir.File("d"));
    test::WriteFile(dir.File("d/in.wav"), kOld);
    fs::create_symlink(dir.File("d/in.wav"), dir.File("link.wav"));
    fs::create_hard_link(dir.File("d/in.wav"), dir.File("hard.wav"));
    test::WriteFile(dir.File("old.wav"), kOld);
    const std::string source = dir.File("d/in.wav");
    // The source is recognised by the file a name leads to, not by its spelling, so links and a
    // path with .. count as the source too. "old.wav/out.wav" has a file where a folder is needed,
    // and the long name has 304 bytes, above the usual limit of 255 for one name.
    const struct {
        const char* name;
        std::string destination;
        OutputFault fault;
    } cases[] = {
        {"a new file", dir.File("new.wav"), OutputFault::None},
        {"an existing file", dir.File("old.wav"), OutputFault::None},
        {"a bare name", "new.wav", OutputFault::None},
        {"a device", "/dev/null", OutputFault::None},
        {"the source", source, OutputFault::IsSource},
        {"the source through a symbolic link", dir.File("link.wav"), OutputFault::IsSource},
        {"the source through a hard link", dir.File("hard.wav"), OutputFault::IsSource},
        {"the source through . and ..", dir.File("d/../d/./in.wav"), OutputFault::IsSource},
        {"a folder", dir.File("d"), OutputFault::IsFolder},
        {"a missing folder", dir.File("missing/out.wav"), OutputFault::NoFolder},
        {"a file as folder", dir.File("old.wav/out.wav"), OutputFault::NoFolder},
        {"a name too long", dir.File(std::string(300, 'n') + ".wav"), OutputFault::NameTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDestination(c.destination, source), c.fault);
    }
}

TEST(ReplacingFile, TheDestinationChangesOnlyAtCommitAndKeepsItsPermissions) {
    TempDir dir;
    const auto out = dir.File("out.wav");
    test::WriteFile(out, kOld);
    // 0640 differs from the 0644 a new file usually gets, so permissions carried over from the old
    // file can be told from default ones.
    fs::permissions(out, fs::perms(0640));
    ReplacingFile file;
    ASSERT_EQ(file.Open(out), OutputFault::None);
    EXPECT_FALSE(file.InPlace());
    Write(file, kNew);
    // Beside it until then: the old bytes are still there, the new ones are hidden and private
    // to those who could read the old file.
    EXPECT_EQ(test::ReadFile(out), kOld);
    const auto names = test::FolderEntries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // The name with the dot is expected first in the listing, ahead of out.wav.
    EXPECT_TRUE(names[0].starts_with(".out.wav.sonabrix-")) << names[0];
    // The last six characters vary, so only the length is compared.
    EXPECT_EQ(names[0].size(), std::string(".out.wav.sonabrix-XXXXXX").size());
    // Already set before Commit, so that taking the final name does not bring other permissions
    // with it.
    EXPECT_EQ(Permissions(dir.File(names[0])), 0640u);
    ASSERT_EQ(file.Commit(), OutputFault::None);
    EXPECT_EQ(test::ReadFile(out), kNew);
    EXPECT_EQ(Permissions(out), 0640u);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
}

TEST(ReplacingFile, ANewFileGetsTheUsualPermissionsAndDiscardLeavesNothing) {
    TempDir dir;
    const auto out = dir.File("out.wav");
    // The mask belongs to the whole process, so the old one is kept and put back afterwards. With
    // 022 the usual 0666 of a new file becomes 0644, whatever mask the tests were started with.
    const mode_t mask = ::umask(022);
    {
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kNew);
        // After Discard the same object can be opened again, as the next lines do with the same
        // destination.
        file.Discard();
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{});
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kNew);
        ASSERT_EQ(file.Commit(), OutputFault::None);
    }
    ::umask(mask);
    EXPECT_EQ(Permissions(out), 0644u);
    // Dropped unfinished: what it wrote goes with it, and the destination stays.
    {
        // Neither Commit nor Discard is called here, so the clean-up falls to the destructor. The
        // bytes are kOld because the destination now holds kNew, and an output that took its place
        // would show.
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kOld);
    }
    EXPECT_EQ(test::ReadFile(out), kNew);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
}

TEST(ReplacingFile, ALinkStaysAndTheFileItPointsAtIsReplaced) {
    TempDir dir;
    fs::create_directory(dir.File("music"));
    test::WriteFile(dir.File("music/take.wav"), kOld);
    // The target is relative to the link's own folder, so resolving it against the working
    // directory would miss the file.
    fs::create_symlink("music/take.wav", dir.File("link.wav"));
    ReplacingFile file;
    ASSERT_EQ(file.Open(dir.File("link.wav")), OutputFault::None);
    Write(file, kNew);
    // A rename works only within one file system, and the folder of the link may be on another one
    // than the target.
    EXPECT_EQ(test::FolderEntries(dir.File("music")).size(), 2u)
        << "the temporary file is beside the target";
    ASSERT_EQ(file.Commit(), OutputFault::None);
    // A rename onto the link's own name would have put a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.wav")));
    EXPECT_EQ(test::ReadFile(dir.File("music/take.wav")), kNew);
    EXPECT_EQ(test::FolderEntries(dir.File("music")), std::vector<std::string>{"take.wav"});
}

TEST(ReplacingFile, DevicesAndFifosAreWrittenInPlace) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // Held open for reading and writing, so that the writer's open neither waits nor fails and
    // what it writes has room in the pipe.
    const int reader = ::open(dir.File("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const std::string& name : {std::string("/dev/null"), dir.File("fifo")}) {
        SCOPED_TRACE(name);
        // Taken before Open, so that a temporary file created beside the name would show as an
        // extra entry.
        const auto before = test::FolderEntries(fs::path(name).parent_path());
        ReplacingFile file;
        ASSERT_EQ(file.Open(name), OutputFault::None);
        EXPECT_TRUE(file.InPlace());
        EXPECT_EQ(test::FolderEntries(fs::path(name).parent_path()), before);
        Write(file, kNew);
        // The bytes have already gone to the device or pipe, so there is no file to put in place,
        // and Commit must still report success.
        EXPECT_EQ(file.Commit(), OutputFault::None);
        EXPECT_FALSE(fs::is_regular_file(name));
    }
    ::close(reader);
}

// A pipe reached through the links of /proc, as /dev/stdout reaches a process's standard
// output: the links end in a name no path reaches, and the pipe is written where it is.
TEST(ReplacingFile, APipeBehindLinksIsWrittenInPlace) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // ends[1] is the writing end. Its entry in /proc is a link whose target is a text such as
    // pipe:[123], not a path in the file system.
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    ReplacingFile file;
    ASSERT_EQ(file.Open(name), OutputFault::None);
    EXPECT_TRUE(file.InPlace());
    Write(file, kNew);
    EXPECT_EQ(file.Commit(), OutputFault::None);
    std::vector<uint8_t> read(kNew.size());
    // The 8 bytes fit in the pipe's buffer, so the write above does not wait for a reader and one
    // read takes them all.
    EXPECT_EQ(::read(ends[0], read.data(), read.size()), static_cast<ssize_t>(kNew.size()));
    EXPECT_EQ(read, kNew);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(ReplacingFile, ALongNameGetsAShorterTemporaryName) {
    TempDir dir;
    // 250 bytes, a two-byte character across the point where the temporary name is cut.
    const std::string name = std::string(237, 'a') + "\xc3\xa9" + std::string(7, 'b') + ".wav";
    ReplacingFile file;
    ASSERT_EQ(file.Open(dir.File(name)), OutputFault::None);
    const auto names = test::FolderEntries(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // The dot, 237 letters, the 10 characters of ".sonabrix-" and the 6 varying ones make 254
    // bytes. The two-byte character would bring that to 256, above the limit of 255, and its first
    // byte alone would be half a character, so it is left out whole.
    EXPECT_EQ(names[0],
              "." + std::string(237, 'a') + ".sonabrix-" + names[0].substr(names[0].size() - 6));
    Write(file, kNew);
    ASSERT_EQ(file.Commit(), OutputFault::None);
    EXPECT_EQ(test::ReadFile(dir.File(name)), kNew);
}

TEST(ReplacingFile, EachFailingStepLeavesTheDestinationAsItWas) {
    using platform::FileFault;
    // Each case sets one fault through `arrange`, then names what Open and Commit must return and
    // whether the destination holds the new bytes. Where Open fails, Commit is not called and its
    // column is not used. Lack of room at the flush keeps its own result, while an I/O error there
    // and a failed rename give ReplaceFailed.
    const struct {
        const char* name;
        void (*arrange)(test::FaultyFileSystem&);
        OutputFault open, commit;
        bool replaced;
    } cases[] = {
        {"create, no room", [](test::FaultyFileSystem& f) { f.failCreate = FileFault::NoSpace; },
         OutputFault::NoSpace, OutputFault::None, false},
        {"create, denied", [](test::FaultyFileSystem& f) { f.failCreate = FileFault::Denied; },
         OutputFault::Denied, OutputFault::None, false},
        {"flush, I/O error", [](test::FaultyFileSystem& f) { f.failFlush = FileFault::Other; },
         OutputFault::None, OutputFault::ReplaceFailed, false},
        {"flush, no room", [](test::FaultyFileSystem& f) { f.failFlush = FileFault::NoSpace; },
         OutputFault::None, OutputFault::NoSpace, false},
        {"rename", [](test::FaultyFileSystem& f) { f.failRename = FileFault::Other; },
         OutputFault::None, OutputFault::ReplaceFailed, false},
        // By then the complete file is in place: only its entry may not be on the disk yet.
        {"folder flush", [](test::FaultyFileSystem& f) { f.failFlushFolder = FileFault::Other; },
         OutputFault::None, OutputFault::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto out = dir.File("out.wav");
        test::WriteFile(out, kOld);
        test::FaultyFileSystem files;
        c.arrange(files);
        // The order of declarations matters: `file` is destroyed first, while the faulty file
        // system is still in use, then the scope, and `files` last.
        platform::ScopedFileSystem scope(files);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), c.open);
        if (c.open == OutputFault::None) {
            Write(file, kNew);
            EXPECT_EQ(file.Commit(), c.commit);
        }
        EXPECT_EQ(test::ReadFile(out), c.replaced ? kNew : kOld);
        // `file` is still alive here, so the temporary file and the open handle must be gone after
        // the step itself, without help from the destructor.
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(files.opens, files.closes);
    }
}

TEST(ReplacingFile, ATemporaryFileThatCannotBeRemovedIsAllThatIsLeft) {
    TempDir dir;
    const auto out = dir.File("out.wav");
    test::WriteFile(out, kOld);
    test::FaultyFileSystem files;
    // Discard cannot delete the temporary file now, but the destination must still keep its old
    // bytes.
    files.failRemove = platform::FileFault::Denied;
    {
        platform::ScopedFileSystem scope(files);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kNew);
        file.Discard();
    }
    EXPECT_EQ(test::ReadFile(out), kOld);
    const auto names = test::FolderEntries(dir.path());
    // out.wav and the leftover temporary file, which is still there after the destructor has run.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".out.wav.sonabrix-"));
}

} // namespace
} // namespace sonabrix
