// What a batch did with each file, told as it happens and summed up at the end: with --json one
// JSON line per file on standard output and a summary line; always a list of the failures
// ("error N: TEXT: path") and of the warnings (a source cut while it was read), and the counts,
// on standard error. Safe to use from every worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <sonabrix/cSonabrix.h>

#include "MadeOutputs.h"

namespace sonabrix::cli {

enum class Outcome { Converted, Skipped, Failed, Cancelled };

struct FileRecord {
    std::string path; // relative to the input folder
    Outcome outcome = Outcome::Failed;
    int32_t errorNumber = 0; // with the text, only for a failure
    std::string errorText;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    double seconds = 0;
    // How the source ended: a source cut while it was read is said as a warning.
    SourceEnding sourceEnding;
    // With --skip-existing: why an output that was there is made again.
    Redo redone = Redo::Skip;
};

struct BatchCounts {
    uint64_t converted = 0;
    uint64_t skipped = 0;
    uint64_t failed = 0;
    uint64_t cancelled = 0;
    uint64_t inputBytes = 0; // of every file the batch is done with
    uint64_t outputBytes = 0;
    // Outputs that were there made again, by Redo.
    std::array<uint64_t, kRedoKinds> redone{};
    uint64_t Done() const { return converted + skipped + failed + cancelled; }
};

class BatchReport {
public:
    // Throws std::system_error when the failures have no temporary file to go to.
    // skipExisting: the summary says how many outputs that were there are made again, and why.
    BatchReport(bool json, bool skipExisting);

    void Add(const FileRecord& record);
    BatchCounts Counts() const;
    // True once a JSON line could not be written: its reader has gone.
    bool OutputLost() const { return outputLost_.load(); }

    // The failures in the order they came, then the counts, on standard error; with --json the
    // summary line on standard output. `files`: how many the batch had to do.
    void Finish(uint64_t files, double seconds);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool json_;
    bool skipExisting_;
    mutable std::mutex mutex_;
    BatchCounts counts_;
    // The failures' lines wait in an unnamed temporary file, so that a batch of many failures
    // does not hold them in memory.
    std::unique_ptr<std::FILE, Closer> failures_;
    std::atomic<bool> outputLost_{false};
};

// "converted", "skipped", "failed", "cancelled".
const char* OutcomeName(Outcome outcome);

} // namespace sonabrix::cli
