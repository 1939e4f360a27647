// The destination rules: what a name may stand for, and how the output takes its place.
#include "fileio/ReplacingFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// The file layer in force for a scope: private files made named, as on a file system without
// unnamed files, or unnamed where this one has them.
struct PrivateFileWay {
    explicit PrivateFileWay(bool named) { files.namedPrivateFiles = named; }
    test::FaultyFileSystem files;
    platform::ScopedFileSystem scope{files};
};

// Whether another user may open `path` for reading: a child that takes the identity of
// "nobody" tries. Nothing when the process cannot take it (not root) or nobody cannot reach
// the folder (a test folder only root may enter).
std::optional<bool> NobodyMayRead(const std::string& path) {
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        struct stat st {};
        if (::stat(fs::path(path).parent_path().c_str(), &st) != 0) {
            ::_exit(2);
        }
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

// Whether a process holds the advisory lock of the file: the lock of a writer still running.
bool Locked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return locked;
}

// While the output is written nothing of it can be read by anyone else: unnamed, or named with
// mode 0600 and locked where the file system has no unnamed files. It gets the old file's
// permission bits only when it is complete.
TEST(ReplacingFile, TheOutputIsPrivateUntilItTakesTheDestinationsPlace) {
    const struct {
        const char* name;
        bool named; // the way of a file system without unnamed files
        uint32_t old;
    } cases[] = {
        {"unnamed, over a 0640 file", false, 0640},
        {"unnamed, over a 0600 file", false, 0600},
        {"named, over a 0644 file", true, 0644},
        {"named, over a 0600 file", true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::permissions(dir.path(), fs::perms(0755));
        const auto out = dir.File("out.wav");
        test::WriteFile(out, kOld);
        fs::permissions(out, fs::perms(c.old));
        const PrivateFileWay way(c.named);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        EXPECT_FALSE(file.InPlace());
        Write(file, kNew);
        EXPECT_EQ(test::ReadFile(out), kOld);
        const auto names = test::FolderEntries(dir.path());
        if (!c.named) {
            EXPECT_EQ(names, std::vector<std::string>{"out.wav"});
        } else {
            ASSERT_EQ(names.size(), 2u);
            const auto temporary = dir.File(names[0]);
            EXPECT_TRUE(names[0].starts_with(".out.wav.sonabrix-")) << names[0];
            EXPECT_EQ(names[0].size(), std::string(".out.wav.sonabrix-XXXXXX").size());
            EXPECT_EQ(Permissions(temporary), 0600u);
            EXPECT_TRUE(Locked(temporary));
            if (const auto readable = NobodyMayRead(temporary)) {
                EXPECT_FALSE(*readable) << "another user read the output being written";
            }
        }
        ASSERT_EQ(file.Commit(), OutputFault::None);
        EXPECT_EQ(test::ReadFile(out), kNew);
        EXPECT_EQ(Permissions(out), c.old);
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
    }
}

TEST(ReplacingFile, ANewFileGetsTheUsualPermissionsAndDiscardLeavesNothing) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        TempDir dir;
        const auto out = dir.File("out.wav");
        const PrivateFileWay way(named);
        const mode_t mask = ::umask(022);
        {
            ReplacingFile file;
            ASSERT_EQ(file.Open(out), OutputFault::None);
            Write(file, kNew);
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
            ReplacingFile file;
            ASSERT_EQ(file.Open(out), OutputFault::None);
            Write(file, kOld);
        }
        EXPECT_EQ(test::ReadFile(out), kNew);
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
    }
}

// What killed runs left in the destination's folder: a temporary file no one holds locked is
// removed by the next run there; one a writer still holds and names that only look like ours
// stay.
TEST(ReplacingFile, StaleTemporariesAreRemovedAndLiveOnesKept) {
    TempDir dir;
    const auto out = dir.File("out.wav");
    test::WriteFile(out, kOld);
    const struct {
        const char* name;
        bool locked;
        bool stays;
    } entries[] = {
        {".out.wav.sonabrix-Ab3xYz", false, false},   {".out.wav.sonabrix-q9Q9q9", false, false},
        {".other.wav.sonabrix-Ab3xYz", false, false}, {".out.wav.sonabrix-LiveOn", true, true},
        {".out.wav.sonabrix-Ab3xYz7", false, true},   {".out.wav.sonabrix-Ab-xYz", false, true},
        {"out.wav.sonabrix-Ab3xYz", false, true},     {"..sonabrix-Ab3xYz", false, true},
    };
    std::vector<int> held;
    for (const auto& e : entries) {
        test::WriteFile(dir.File(e.name), kOld);
        if (e.locked) {
            held.push_back(::open(dir.File(e.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    ReplacingFile file;
    ASSERT_EQ(file.Open(out), OutputFault::None);
    for (const auto& e : entries) {
        EXPECT_EQ(fs::exists(dir.File(e.name)), e.stays) << e.name;
    }
    Write(file, kNew);
    ASSERT_EQ(file.Commit(), OutputFault::None);
    EXPECT_EQ(test::ReadFile(out), kNew);
    for (const int fd : held) {
        ::close(fd);
    }
}

// The file that takes a replaced one's place takes on what its owner gave it; set-ID bits are
// privileges it never takes on. A file with another hard link is written back in place, so
// that every link sees the new output.
TEST(ReplacingFile, AReplacedFileKeepsItsOwnerAttributesAndLinks) {
    const bool root = ::geteuid() == 0;
    const bool aclTools = test::RunCommand("command -v setfacl getfacl >/dev/null").status == 0;
    const struct {
        const char* name;
        const char* skip; // why the case cannot run here, or null
        std::function<void(const std::string&)> arrange;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"owner and group", root ? nullptr : "only root may give a file another owner",
         [](const std::string& old) { ASSERT_EQ(::chown(old.c_str(), 65534, 65534), 0); },
         [](const std::string& out) {
             struct stat st {};
             ASSERT_EQ(::stat(out.c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, 65534u);
             EXPECT_EQ(st.st_gid, 65534u);
         }},
        {"an extended attribute", nullptr,
         [](const std::string& old) {
             ASSERT_EQ(::setxattr(old.c_str(), "user.take", "seven", 5, 0), 0);
         },
         [](const std::string& out) {
             char value[16] = {};
             EXPECT_EQ(::getxattr(out.c_str(), "user.take", value, sizeof value), 5);
             EXPECT_STREQ(value, "seven");
         }},
        // The owning group reads only; a mask that lets a named user write must not become
        // the group's write permission.
        {"an ACL", aclTools ? nullptr : "the acl tools (setfacl, getfacl) are not installed",
         [](const std::string& old) {
             ASSERT_EQ(test::RunCommand("setfacl -m u:65534:rw-,g::r--,m::rw- " + old).status, 0);
         },
         [](const std::string& out) {
             EXPECT_EQ(test::CommandOutput("getfacl -cpn " + out),
                       "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\n");
         }},
        {"set-user-ID and set-group-ID", nullptr,
         [](const std::string& old) { ASSERT_EQ(::chmod(old.c_str(), 06750), 0); },
         [](const std::string& out) { EXPECT_EQ(Permissions(out), 0750u); }},
        {"a second hard link", nullptr,
         [](const std::string& old) {
             fs::create_hard_link(old, fs::path(old).parent_path() / "second.wav");
         },
         [](const std::string& out) {
             const auto second = (fs::path(out).parent_path() / "second.wav").string();
             EXPECT_EQ(test::ReadFile(second), kNew);
             EXPECT_EQ(fs::hard_link_count(out), 2u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.skip != nullptr) {
            std::fprintf(stderr, "skipped: %s: %s\n", c.name, c.skip);
            continue;
        }
        TempDir dir;
        const auto out = dir.File("out.wav");
        test::WriteFile(out, kOld);
        ::chmod(out.c_str(), 0640);
        c.arrange(out);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kNew);
        ASSERT_EQ(file.Commit(), OutputFault::None);
        EXPECT_EQ(test::ReadFile(out), kNew);
        c.check(out);
        EXPECT_FALSE(std::ranges::any_of(test::FolderEntries(dir.path()), [](const auto& n) {
            return n.starts_with(".out.wav.sonabrix-");
        }));
    }
}

// A cancelled output kept beside a file that existed: under a name of its own that never
// replaces a file, "out.partial.wav" first.
TEST(ReplacingFile, AnOutputKeptBesideTakesAFreePartialName) {
    const struct {
        const char* name;
        bool named;
        std::vector<std::string> taken;
        const char* placed;
    } cases[] = {
        {"unnamed", false, {}, "out.partial.wav"},
        {"named", true, {}, "out.partial.wav"},
        {"unnamed, the first name taken", false, {"out.partial.wav"}, "out.partial-2.wav"},
        {"named, two names taken",
         true,
         {"out.partial.wav", "out.partial-2.wav"},
         "out.partial-3.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto out = dir.File("out.wav");
        test::WriteFile(out, kOld);
        std::vector<std::string> expected = {"out.wav", c.placed};
        for (const auto& name : c.taken) {
            test::WriteFile(dir.File(name), kOld);
            expected.push_back(name);
        }
        std::ranges::sort(expected);
        const PrivateFileWay way(c.named);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        EXPECT_TRUE(file.Replaces());
        Write(file, kNew);
        ASSERT_EQ(file.CommitBeside(), OutputFault::None);
        EXPECT_EQ(file.Placed(), dir.File(c.placed));
        EXPECT_EQ(test::ReadFile(dir.File(c.placed)), kNew);
        EXPECT_EQ(test::FolderEntries(dir.path()), expected);
        for (const auto& name : c.taken) {
            EXPECT_EQ(test::ReadFile(dir.File(name)), kOld) << name;
        }
        EXPECT_EQ(test::ReadFile(out), kOld);
    }
}

TEST(ReplacingFile, ALinkStaysAndTheFileItPointsAtIsReplaced) {
    TempDir dir;
    test::FaultyFileSystem files;
    files.namedPrivateFiles = true; // for a name to show where the file is made
    platform::ScopedFileSystem scope(files);
    fs::create_directory(dir.File("music"));
    test::WriteFile(dir.File("music/take.wav"), kOld);
    fs::create_symlink("music/take.wav", dir.File("link.wav"));
    ReplacingFile file;
    ASSERT_EQ(file.Open(dir.File("link.wav")), OutputFault::None);
    Write(file, kNew);
    EXPECT_EQ(test::FolderEntries(dir.File("music")).size(), 2u)
        << "the temporary file is beside the target";
    ASSERT_EQ(file.Commit(), OutputFault::None);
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
    test::FaultyFileSystem files;
    files.namedPrivateFiles = true;
    platform::ScopedFileSystem scope(files);
    // 250 bytes, a two-byte character across the point where the temporary name is cut.
    const std::string name = std::string(237, 'a') + "\xc3\xa9" + std::string(7, 'b') + ".wav";
    ReplacingFile file;
    ASSERT_EQ(file.Open(dir.File(name)), OutputFault::None);
    const auto names = test::FolderEntries(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0],
              "." + std::string(237, 'a') + ".sonabrix-" + names[0].substr(names[0].size() - 6));
    Write(file, kNew);
    ASSERT_EQ(file.Commit(), OutputFault::None);
    EXPECT_EQ(test::ReadFile(dir.File(name)), kNew);
}

TEST(ReplacingFile, EachFailingStepLeavesTheDestinationAsItWas) {
    using platform::FileFault;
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
        {"naming the unnamed file",
         [](test::FaultyFileSystem& f) { f.failLink = FileFault::Other; }, OutputFault::None,
         OutputFault::ReplaceFailed, false},
        {"the old file's attributes",
         [](test::FaultyFileSystem& f) { f.failAttributes = FileFault::Other; }, OutputFault::None,
         OutputFault::ReplaceFailed, false},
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
        platform::ScopedFileSystem scope(files);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), c.open);
        if (c.open == OutputFault::None) {
            Write(file, kNew);
            EXPECT_EQ(file.Commit(), c.commit);
        }
        EXPECT_EQ(test::ReadFile(out), c.replaced ? kNew : kOld);
        EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(files.opens, files.closes);
    }
}

TEST(ReplacingFile, ATemporaryFileThatCannotBeRemovedIsAllThatIsLeft) {
    TempDir dir;
    const auto out = dir.File("out.wav");
    test::WriteFile(out, kOld);
    test::FaultyFileSystem files;
    files.failRemove = platform::FileFault::Denied;
    files.namedPrivateFiles = true; // an unnamed file has no name to stay under
    {
        platform::ScopedFileSystem scope(files);
        ReplacingFile file;
        ASSERT_EQ(file.Open(out), OutputFault::None);
        Write(file, kNew);
        file.Discard();
    }
    EXPECT_EQ(test::ReadFile(out), kOld);
    const auto names = test::FolderEntries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".out.wav.sonabrix-"));
}

} // namespace
} // namespace sonabrix
