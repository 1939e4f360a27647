/*
 * Builds inputs for the suites, observes what a run leaves behind, and puts a layer over the real
 * file system that can fail on request. Chunks become bytes through ChunkBytes, which BuildRiff
 * uses for the inner chunks and again for the outer one. Manifest turns the fixtures' table into
 * rows whose cells are looked up by column name. FaultyFileSystem tests its switches before it
 * calls the disk; an injected fault is kept in fault_, which LastFault prefers to the disk's own.
 * Its byte counts run across all handles, so the limits on total bytes hold for the object and not
 * for one file.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Bytes.h"
#include "platform/file/PrivateFiles.h"

namespace sonabrix::test {

TempDir::TempDir() {
    // mkdtemp writes the final name over the X characters, so it needs a string of its own to
    // change; path_ is taken only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sonabrix-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away the folder's permissions, and without them its entries could not
    // be removed. The error_code forms keep a failed cleanup from throwing out of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ChunkBytes(const Chunk& chunk) {
    std::vector<uint8_t> out(8);
    // An id shorter than four characters leaves zero bytes in the header, a longer one is cut.
    std::copy_n(chunk.id.begin(), std::min<std::size_t>(4, chunk.id.size()), out.begin());
    // declaredSize changes only the header field; all the data is still written. The pad byte is
    // never counted: 3 bytes of data give a size of 3 and 12 bytes in all.
    WriteLE32(out, 4, chunk.declaredSize.value_or(static_cast<uint32_t>(chunk.data.size())));
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    if (chunk.pad && chunk.data.size() % 2 == 1) {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> BuildRiff(const std::vector<Chunk>& chunks, const std::string& form) {
    std::vector<uint8_t> body(form.begin(), form.end());
    for (const auto& c : chunks) {
        const auto bytes = ChunkBytes(c);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    // The form type and the chunks are the data of one outer chunk, which gives the RIFF size
    // without separate arithmetic. A PCM \"fmt \" chunk (24 bytes) and 4 bytes of data (12) make a
    // body of 4 + 24 + 12 = 40, and a file of 48.
    Chunk riff{"RIFF", body, std::nullopt, true};
    return ChunkBytes(riff);
}

Chunk PcmFmtChunk(uint32_t rate, uint16_t channels, uint16_t bits) {
    std::vector<uint8_t> d(16);
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 frames a second the byte rate
    // below is 176400.
    const auto align = static_cast<uint16_t>(channels * bits / 8);
    // Format tag 1 is PCM.
    WriteLE16(d, 0, 1);
    WriteLE16(d, 2, channels);
    WriteLE32(d, 4, rate);
    WriteLE32(d, 8, rate * align);
    WriteLE16(d, 12, align);
    WriteLE16(d, 14, bits);
    return Chunk{"fmt ", d, std::nullopt, true};
}

std::vector<uint8_t> Int16Bytes(std::span<const int16_t> samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The cast keeps the two's complement bits, so -2 is written as FE FF.
        WriteLE16(out, i * 2, static_cast<uint16_t>(samples[i]));
    }
    return out;
}

std::vector<uint8_t> NoiseBytes(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        // Takes the low byte of each draw. The C++ standard fixes the output of mt19937, so a seed
        // gives the same bytes with every library; a distribution would not promise that.
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty span may hold no pointer, and fwrite takes none.
    const bool ok = f != nullptr && (bytes.empty() ||
                                     std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    // fclose writes out what is still buffered and can fail where fwrite did not, so its result
    // counts too. It stands before the test of ok so that the file is closed after a failed write
    // as well.
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<uint8_t> out;
    uint8_t block[65536];
    std::size_t n = 0;
    // Reads until nothing more comes instead of asking for a size first; an empty file gives an
    // empty vector.
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        out.insert(out.end(), block, block + n);
    }
    std::fclose(f);
    return out;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the sort is what lets a suite compare the list
    // directly.
    std::ranges::sort(names);
    return names;
}

std::optional<std::uintmax_t> TemporarySize(const std::filesystem::path& destination) {
    // For a destination out.wav the prefix is \".out.wav.sonabrix-\"; the rest of the name is not
    // checked.
    const std::string prefix = "." + destination.filename().string() + ".sonabrix-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(destination.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            const auto size = std::filesystem::file_size(entry.path(), ec);
            // The file may be renamed or removed between the listing and this call. That counts as
            // not found, and the search goes on.
            if (!ec) {
                return size;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uintmax_t> UnnamedFileSize(int pid, const std::filesystem::path& folder) {
    // An unnamed file shows in /proc as "FOLDER/#INODE (deleted)".
    const std::string head = folder.string() + "/#";
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        // A descriptor may be closed while the folder is being listed; its link then fails to read
        // and the entry is passed over.
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.starts_with(head) && target.ends_with(" (deleted)")) {
            // The size is asked through the /proc entry, which leads to the open file itself; the
            // path in the link's text no longer names it.
            const auto size = std::filesystem::file_size(entry.path(), ec);
            if (!ec) {
                return size;
            }
        }
    }
    return std::nullopt;
}

// Status stays -1 when the pipe cannot be opened, and is -1 when the shell was ended by a signal.
// A command the shell cannot find gives the shell's own exit status, 127.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    // The output is read to its end before pclose waits for the process, as a command with more
    // output than the pipe holds would otherwise not get to finish.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string CommandOutput(const std::string& command) {
    const CommandResult r = RunCommand(command);
    // Catches the -1 of a command that did not exit normally as well as a nonzero exit status.
    if (r.status != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    return r.out;
}

std::filesystem::path SourceDir() {
    return SONABRIX_SOURCE_DIR;
}

std::filesystem::path FixturesDir() {
    return SourceDir() / "tests" / "data" / "fixtures";
}

std::string Fixture(const std::string& name) {
    return (FixturesDir() / name).string();
}

// A column that does not exist and an empty cell both read as \"\". The empty string is static
// because a reference to it is returned.
const std::string& ManifestRow::operator[](const std::string& column) const {
    static const std::string empty;
    const auto it = cells.find(column);
    return it == cells.end() ? empty : it->second;
}

int64_t ManifestRow::Int(const std::string& column) const {
    const auto& v = (*this)[column];
    // A missing column throws here too. Text that does not start with a number, or one out of
    // range, makes stoll throw instead.
    if (v.empty()) {
        throw std::runtime_error("manifest cell " + column + " is empty");
    }
    return std::stoll(v);
}

std::vector<ManifestRow> Manifest() {
    std::ifstream f(FixturesDir() / "manifest.tsv");
    if (!f) {
        throw std::runtime_error("manifest.tsv not found");
    }
    auto split = [](const std::string& line) {
        std::vector<std::string> out;
        std::string cell;
        std::istringstream in(line);
        while (std::getline(in, cell, '\t')) {
            out.push_back(cell);
        }
        // getline gives no cell after a final tab, so an empty last column is added by hand:
        // \"a\", tab, \"b\", tab splits into three cells, not two.
        if (!line.empty() && line.back() == '\t') {
            out.emplace_back();
        }
        return out;
    };
    std::string line;
    std::getline(f, line);
    const auto header = split(line);
    std::vector<ManifestRow> rows;
    while (std::getline(f, line)) {
        if (line.empty()) {
            continue;
        }
        const auto cells = split(line);
        ManifestRow row;
        // Cells are matched to the header by position. A short row leaves its last columns out of
        // the map, where they read as \"\"; cells beyond the header are dropped.
        for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) {
            row.cells[header[i]] = cells[i];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// failOpen comes before failCreate, so with both set the fault is Other. Only opens that succeed
// are counted.
platform::FileHandle FaultyFileSystem::Open(const std::string& name, uint32_t access,
                                            uint32_t share, uint32_t disposition) {
    if (failOpen) {
        return Inject(platform::kInvalidFileHandle, platform::FileFault::Other);
    }
    if (failCreate && disposition != platform::OPEN_EXISTING) {
        return Inject(platform::kInvalidFileHandle, *failCreate);
    }
    // Clears an earlier injected fault, so that LastFault shows the disk's own if this call fails.
    fault_.reset();
    const auto h = platform::PosixFileSystem().Open(name, access, share, disposition);
    if (h != platform::kInvalidFileHandle) {
        ++opens;
    }
    return h;
}

int32_t FaultyFileSystem::Read(platform::FileHandle h, std::span<uint8_t> buffer) {
    if (failReadsAfter && read_ >= *failReadsAfter) {
        return Inject(-1, platform::FileFault::Other);
    }
    if (failReadsAfter) {
        // Trims the request so that reading stops exactly at the limit: with failReadsAfter at 100
        // and blocks of 64, the reads give 64, then 36, then -1. A limit of 0 fails the first
        // read.
        buffer = buffer.first(std::min<std::size_t>(
            buffer.size(), static_cast<std::size_t>(*failReadsAfter - read_)));
    }
    const int32_t n = platform::PosixFileSystem().Read(h, buffer);
    if (n > 0) {
        read_ += n;
    }
    return n;
}

int32_t FaultyFileSystem::Write(platform::FileHandle h, std::span<const uint8_t> buffer) {
    if (failWrites) {
        return Inject(-1, *failWrites);
    }
    fault_.reset();
    // Kept from before the limits trim the buffer, as the check at the end needs it to notice a
    // short write.
    const std::size_t asked = buffer.size();
    // With writeCapacity 10 and writes of 6, the first stores 6, the second 4 with NoSpace
    // recorded, and the third returns -1.
    if (writeCapacity) {
        if (written_ >= *writeCapacity) {
            return Inject(-1, platform::FileFault::NoSpace);
        }
        buffer = buffer.first(std::min<std::size_t>(
            buffer.size(), static_cast<std::size_t>(*writeCapacity - written_)));
    }
    if (fileCapacity) {
        // A seek by 0 only asks for the position. The limit is on where the write lands, not on
        // the total: at 96 with fileCapacity 100, a write of 10 is cut to 4.
        const int64_t at = platform::PosixFileSystem().Seek(h, 0, platform::FILE_CURRENT);
        if (at < 0 || at >= *fileCapacity) {
            return Inject(-1, platform::FileFault::NoSpace);
        }
        buffer = buffer.first(
            std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(*fileCapacity - at)));
    }
    const int32_t n =
        discardWrites
            ? static_cast<int32_t>(std::min<std::size_t>(
                  buffer.size(), static_cast<std::size_t>(std::numeric_limits<int32_t>::max())))
            : platform::PosixFileSystem().Write(h, buffer);
    // Discarded bytes count toward writeCapacity as well; a failed write's -1 must not be added.
    if (n > 0) {
        written_ += n;
    }
    // A real disk says why the rest did not fit.
    if (n >= 0 && static_cast<std::size_t>(n) < asked) {
        fault_ = platform::FileFault::NoSpace;
    }
    return n;
}

int64_t FaultyFileSystem::Seek(platform::FileHandle h, int64_t distance, uint32_t method) {
    return platform::PosixFileSystem().Seek(h, distance, method);
}

void FaultyFileSystem::Close(platform::FileHandle h) {
    // Counts every call, whatever handle it gets, so that a suite can compare it with opens.
    ++closes;
    platform::PosixFileSystem().Close(h);
}

bool FaultyFileSystem::Flush(platform::FileHandle h) {
    // The injected failure returns before the disk is asked to flush.
    if (failFlush) {
        return Inject(false, *failFlush);
    }
    fault_.reset();
    return platform::PosixFileSystem().Flush(h);
}

bool FaultyFileSystem::SetPermissions(platform::FileHandle h, uint32_t permissions) {
    fault_.reset();
    return platform::PosixFileSystem().SetPermissions(h, permissions);
}

platform::FileHandle FaultyFileSystem::CreatePrivate(const std::string& folder,
                                                     const std::string& stem, uint32_t permissions,
                                                     std::string& name) {
    // The switches act in the same order as in Open, so a suite can fail private files and
    // ordinary ones alike.
    if (failOpen) {
        return Inject(platform::kInvalidFileHandle, platform::FileFault::Other);
    }
    if (failCreate) {
        return Inject(platform::kInvalidFileHandle, *failCreate);
    }
    fault_.reset();
    platform::FileHandle h = platform::kInvalidFileHandle;
    if (namedPrivateFiles) {
        // This way takes no permissions argument. Any failure is recorded as Other, so LastFault
        // does not ask the disk about it.
        h = platform::CreateNamedPrivateFile(folder, stem, name);
        if (h < 0) {
            return Inject(platform::kInvalidFileHandle, platform::FileFault::Other);
        }
    } else {
        h = platform::PosixFileSystem().CreatePrivate(folder, stem, permissions, name);
    }
    if (h != platform::kInvalidFileHandle) {
        ++opens;
    }
    return h;
}

bool FaultyFileSystem::Link(platform::FileHandle h, const std::string& name) {
    // Fails before the link is made, so `name` does not appear and the handle stays open.
    if (failLink) {
        return Inject(false, *failLink);
    }
    fault_.reset();
    return platform::PosixFileSystem().Link(h, name);
}

bool FaultyFileSystem::CopyAttributes(platform::FileHandle h, const std::string& from) {
    if (failAttributes) {
        return Inject(false, *failAttributes);
    }
    fault_.reset();
    return platform::PosixFileSystem().CopyAttributes(h, from);
}

platform::FileFacts FaultyFileSystem::Facts(const std::string& name) {
    fault_.reset();
    return platform::PosixFileSystem().Facts(name);
}

bool FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    // Returns before either name is touched: the source stays in place and the destination keeps
    // its old contents.
    if (failRename) {
        return Inject(false, *failRename);
    }
    fault_.reset();
    return platform::PosixFileSystem().Rename(from, to);
}

bool FaultyFileSystem::Remove(const std::string& name) {
    // The file stays on the disk after an injected failure, and a suite will find it in the
    // folder.
    if (failRemove) {
        return Inject(false, *failRemove);
    }
    fault_.reset();
    return platform::PosixFileSystem().Remove(name);
}

bool FaultyFileSystem::FlushFolder(const std::string& folder) {
    // A separate switch from failFlush, so a file's flush can succeed and its folder's fail.
    if (failFlushFolder) {
        return Inject(false, *failFlushFolder);
    }
    fault_.reset();
    return platform::PosixFileSystem().FlushFolder(folder);
}

platform::FileFault FaultyFileSystem::LastFault() const {
    return fault_.value_or(platform::PosixFileSystem().LastFault());
}

} // namespace sonabrix::test
