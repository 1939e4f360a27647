// What a batch knows of the outputs it made, so that --skip-existing skips only an output made
// from this source with these settings: for each, the settings' digest, the source's size and
// modification time when the run began and the output's when it ended, one line a file
// appended to OUT_DIR/.sonabrix.outputs as the file is done. Lines of later runs supersede
// earlier ones; a line that cannot be read counts as no record. Safe to use from every worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sonabrix::cli {

// A file's size and modification time, to the nanosecond.
struct FileStamp {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file (links followed); nothing for anything else.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// Why an output that is there is made again; Skip when it may stay.
enum class Redo {
    Skip,
    Unrecorded, // no batch recorded making it
    Settings,   // made with other settings
    Source,     // made from a source of another size or modification time
    Output,     // changed since it was made
    Incomplete, // not a complete WAV file
};

inline constexpr std::size_t kRedoKinds = 6;

// How a Redo is said: its name in JSON ("unrecorded", "settings", "source", "output",
// "incomplete") and its words after a count ("made with other settings"); empty for Skip.
struct RedoWords {
    const char* name;
    const char* text;
};
const RedoWords& WordsOf(Redo redo);

class MadeOutputs {
public:
    // Reads the record of the folder `out`, for the batch of `settings` (the options that make
    // an output what it is, as text).
    MadeOutputs(const std::filesystem::path& out, const std::string& settings);

    // Whether the output at `relative` under the folder, of the source stamped `source`, may
    // stay.
    Redo Check(const std::string& relative, const FileStamp& source) const;
    // Records that the output at `relative` was made from the source stamped `source`. A record
    // that cannot be written only means the output is made again by a later run.
    void Add(const std::string& relative, const FileStamp& source);

private:
    struct Entry {
        uint64_t path = 0; // the relative path's digest
        uint64_t settings = 0;
        FileStamp source;
        FileStamp output;
    };
    std::optional<Entry> Find(uint64_t path) const;

    std::filesystem::path out_;
    uint64_t settings_;
    std::vector<Entry> entries_; // by path digest, the last line of each
    std::mutex mutex_;
};

} // namespace sonabrix::cli
