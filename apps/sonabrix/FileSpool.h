// A list of files (a path and a size each) kept in an unnamed temporary file rather than in
// memory, handed out once each in the order they were added: a batch of any number of files
// holds a buffer of it, not the list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sonabrix::cli {

struct SpooledFile {
    std::string path;
    uint64_t bytes = 0;
};

class FileSpool {
public:
    // Throws std::system_error when no temporary file can be made.
    FileSpool();

    // While the list is made, from one thread; false when the temporary file took no more.
    bool Add(const std::string& path, uint64_t bytes);
    // Then from any thread: the next file not yet handed out, nothing after the last one.
    std::optional<SpooledFile> Next();

    uint64_t Count() const { return count_; }
    uint64_t Bytes() const { return bytes_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::mutex mutex_;
    bool reading_ = false;
    uint64_t count_ = 0;
    uint64_t bytes_ = 0;
};

} // namespace sonabrix::cli
