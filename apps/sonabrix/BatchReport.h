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

// Why a file was skipped. Existing and NotAudio leave nothing undone; the others leave audio
// unconverted, and the batch exits 1 for them.
enum class SkipReason {
    Existing,  // --skip-existing kept the output a batch made of it
    NotAudio,  // no source claims it
    NoSource,  // its source lacks a codec library
    NameClash, // another source of its folder gives the same output name
};

inline constexpr std::size_t kSkipReasons = 4;

// How a SkipReason is said: its name in JSON ("existing", "not_audio", "no_source",
// "name_clash") and its words after a count ("not audio").
struct SkipWords {
    const char* name;
    const char* text;
};
const SkipWords& WordsOf(SkipReason reason);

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
    // Why a skipped file was, and the words for this file ("would overwrite a.wav made from
    // a.flac"); empty words say the reason's own.
    SkipReason skipReason = SkipReason::Existing;
    std::string skipText;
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
    // The skipped ones by SkipReason.
    std::array<uint64_t, kSkipReasons> skippedBy{};
    uint64_t Done() const { return converted + skipped + failed + cancelled; }
    // The audio files skipped unconverted.
    uint64_t LeftOut() const {
        return skippedBy[static_cast<std::size_t>(SkipReason::NoSource)] +
               skippedBy[static_cast<std::size_t>(SkipReason::NameClash)];
    }
};

class BatchReport {
public:
    // Throws std::system_error when the failures have no temporary file to go to.
    // skipExisting: the summary says how many outputs that were there are made again, and why.
    // verbose: each skipped file is listed with the failures, with why it was skipped.
    BatchReport(bool json, bool skipExisting, bool verbose = false);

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
    // Counts the record and keeps its failure or warning line; whether the source was cut short.
    bool Count(const FileRecord& record);
    // One --json line, unless one was lost before.
    void Write(const std::string& line);

    bool json_;
    bool skipExisting_;
    bool verbose_;
    mutable std::mutex mutex_; // the counts and the failures
    std::mutex output_;        // the order of whole lines on standard output
    BatchCounts counts_;
    // The failures' lines wait in an unnamed temporary file, so that a batch of many failures
    // does not hold them in memory.
    std::unique_ptr<std::FILE, Closer> failures_;
    std::atomic<bool> outputLost_{false};
};

// "converted", "skipped", "failed", "cancelled".
const char* OutcomeName(Outcome outcome);

} // namespace sonabrix::cli
