// Helpers shared by the test suites: temporary folders, WAV files built chunk by chunk, the
// fixtures' manifest, and a file system that fails on request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file/FileSystem.h"

namespace sonabrix::test {

// A fresh folder, removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct Chunk {
    std::string id; // four characters
    std::vector<uint8_t> data;
    std::optional<uint32_t> declaredSize; // a size other than data.size(), for broken headers
    bool pad = true;                      // write the pad byte after odd-sized data
};

// "RIFF", its size, the form type, then each chunk's header, data and pad byte.
std::vector<uint8_t> BuildRiff(const std::vector<Chunk>& chunks, const std::string& form = "WAVE");
// The bytes of a chunk: header, data and (when odd and asked for) the pad byte.
std::vector<uint8_t> ChunkBytes(const Chunk& chunk);
// A "fmt " chunk holding the 16 bytes of a PCM record.
Chunk PcmFmtChunk(uint32_t rate, uint16_t channels, uint16_t bits);
// Interleaved 16-bit samples as little-endian bytes.
std::vector<uint8_t> Int16Bytes(std::span<const int16_t> samples);
// Deterministic pseudo-random bytes.
std::vector<uint8_t> NoiseBytes(std::size_t n, uint32_t seed = 1);

void WriteFile(const std::string& path, std::span<const uint8_t> bytes);
// The names in a folder, sorted, hidden ones too: a temporary file left behind shows here.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
// The size of the temporary file a run writes for `destination` (".NAME.sonabrix-XXXXXX" in
// its folder), while there is one.
std::optional<std::uintmax_t> TemporarySize(const std::filesystem::path& destination);
std::vector<uint8_t> ReadFile(const std::string& path);
// The size of a file without a name in `folder` (a private file being written) that the
// process `pid` holds open, while there is one.
std::optional<std::uintmax_t> UnnamedFileSize(int pid, const std::filesystem::path& folder);

// What a shell command prints on its standard output, and its exit status.
struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult RunCommand(const std::string& command);
// The standard output alone; a command that cannot run or fails is a test failure.
std::string CommandOutput(const std::string& command);

// The checkout's top folder.
std::filesystem::path SourceDir();
// tests/data/fixtures: the files tests/data/make-fixtures makes, described by their manifest.tsv.
std::filesystem::path FixturesDir();
std::string Fixture(const std::string& name);

// One row of manifest.tsv, by column name; empty cells read as "".
struct ManifestRow {
    std::map<std::string, std::string> cells;
    const std::string& operator[](const std::string& column) const;
    int64_t Int(const std::string& column) const; // the cell as a number; throws when empty
    bool Has(const std::string& column) const { return !(*this)[column].empty(); }
};
std::vector<ManifestRow> Manifest();

// Passes every call to the real file system except the ones told to fail.
class FaultyFileSystem : public platform::FileSystem {
public:
    bool failOpen = false;
    // Reads fail (-1) once this many bytes have been read through this layer.
    std::optional<int64_t> failReadsAfter;
    // Writes accept at most this many bytes in total, then return what fitted, then -1.
    std::optional<int64_t> writeCapacity;
    // Writes may take a file to this many bytes and no further: the write that would pass it
    // stores what fits, later ones fail (-1), as on a full disk, where bytes a file already
    // holds can still be rewritten.
    std::optional<int64_t> fileCapacity;
    // Writes report every byte accepted without storing any: files of any size cost nothing.
    bool discardWrites = false;

    platform::FileHandle Open(const std::string& name, uint32_t access, uint32_t share,
                              uint32_t disposition) override;
    int32_t Read(platform::FileHandle h, std::span<uint8_t> buffer) override;
    int32_t Write(platform::FileHandle h, std::span<const uint8_t> buffer) override;
    int64_t Seek(platform::FileHandle h, int64_t distance, uint32_t method) override;
    void Close(platform::FileHandle h) override;
    bool Flush(platform::FileHandle h) override;
    bool SetPermissions(platform::FileHandle h, uint32_t permissions) override;
    platform::FileHandle CreatePrivate(const std::string& folder, const std::string& stem,
                                       uint32_t permissions, std::string& name) override;
    bool Link(platform::FileHandle h, const std::string& name) override;
    bool CopyAttributes(platform::FileHandle h, const std::string& from) override;
    platform::FileFacts Facts(const std::string& name) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Remove(const std::string& name) override;
    bool FlushFolder(const std::string& folder) override;
    platform::FileFault LastFault() const override;

    // Each of these calls fails, with the fault given, while it is set.
    std::optional<platform::FileFault> failCreate; // opens with CREATE_NEW or CREATE_ALWAYS
    std::optional<platform::FileFault> failFlush;
    std::optional<platform::FileFault> failRename;
    std::optional<platform::FileFault> failRemove;
    std::optional<platform::FileFault> failFlushFolder;
    std::optional<platform::FileFault> failWrites; // every write, from the first byte
    std::optional<platform::FileFault> failLink;
    std::optional<platform::FileFault> failAttributes;
    // Private files are made the way of a file system without unnamed files: named, 0600.
    bool namedPrivateFiles = false;

    int opens = 0;
    int closes = 0;
    int64_t BytesRead() const { return read_; }

private:
    // Records an injected fault for LastFault; returns `result`.
    template <typename T> T Inject(T result, platform::FileFault fault) {
        fault_ = fault;
        return result;
    }

    int64_t read_ = 0;
    int64_t written_ = 0;
    std::optional<platform::FileFault> fault_; // the last injected one, until a real call
};

} // namespace sonabrix::test
