/*
 * Gathers one record per file from the listing and the workers and tells the results as they come
 * and at the end. Add first updates the counts and appends failure, warning and verbose skip lines
 * to a temporary file, then, with --json, writes the record's line. The two steps use separate
 * locks, so a stalled reader of the JSON lines does not hold up Counts, which the main thread
 * polls. Finish copies the kept lines to standard error and prints the totals; it belongs after
 * the last Add.
 */
#include "BatchReport.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "SourceEndReport.h"
#include "StandardOutputText.h"

namespace sonabrix::cli {
namespace {

// Bytes that are no UTF-8 (a file name may hold any) are replaced, so every line is JSON.
std::string Line(const nlohmann::ordered_json& value) {
    // An indent of -1 keeps the value on one line, which the line-per-record form needs. The
    // default error handler would throw on a bad byte instead of replacing it.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

double Megabytes(uint64_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

std::string SkipText(const FileRecord& r) {
    return r.skipText.empty() ? WordsOf(r.skipReason).text : r.skipText;
}

} // namespace

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Converted:
        return "converted";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::Failed:
        return "failed";
    case Outcome::Cancelled:
        return "cancelled";
    }
    return "failed";
}

const SkipWords& WordsOf(SkipReason reason) {
    // Indexed by SkipReason, so the rows follow the enum's order; the assertion below catches a
    // missing row but not two swapped ones. The first string is the JSON name, the second the
    // words after a count.
    static constexpr SkipWords kWords[] = {
        {"existing", "made already"},
        {"not_audio", "not audio"},
        {"no_source", "no installed source reads it"},
        {"name_clash", "would overwrite another's output"},
    };
    static_assert(std::size(kWords) == kSkipReasons);
    return kWords[static_cast<std::size_t>(reason)];
}

// The temporary file goes away once closed, which Closer does when the report is destroyed.
BatchReport::BatchReport(bool json, bool skipExisting, bool verbose)
    : json_(json), skipExisting_(skipExisting), verbose_(verbose), failures_(std::tmpfile()) {
    if (!failures_) {
        throw std::system_error(errno, std::generic_category(), "no temporary file for failures");
    }
}

void BatchReport::Add(const FileRecord& r) {
    // Count has released its lock by the time the JSON line is written, so the JSON lines may come
    // in another order than the kept failure lines.
    const bool cut = Count(r);
    if (json_) {
        nlohmann::ordered_json record = {{"record", "file"},
                                         {"path", r.path},
                                         {"outcome", OutcomeName(r.outcome)},
                                         {"error_number", r.errorNumber},
                                         {"error_text", r.errorText},
                                         {"input_bytes", r.inputBytes},
                                         {"output_bytes", r.outputBytes},
                                         {"seconds", r.seconds}};
        if (cut) {
            record["source_cut"] = {{"held_ms", r.sourceEnding.heldMs},
                                    {"read_ms", r.sourceEnding.readMs}};
        }
        if (r.redone != Redo::Skip) {
            record["redone"] = WordsOf(r.redone).name;
        }
        if (r.outcome == Outcome::Skipped) {
            record["skip_reason"] = WordsOf(r.skipReason).name;
            record["skip_text"] = SkipText(r);
        }
        const std::string line = Line(record);
        // Apart from the counts: a reader that stalls holds back the next line, never the
        // progress line's look at the counts (nor the signal the same thread takes).
        std::lock_guard lock(output_);
        Write(line);
    }
}

bool BatchReport::Count(const FileRecord& r) {
    std::lock_guard lock(mutex_);
    switch (r.outcome) {
    case Outcome::Converted:
        ++counts_.converted;
        break;
    case Outcome::Skipped:
        ++counts_.skipped;
        ++counts_.skippedBy[static_cast<std::size_t>(r.skipReason)];
        if (verbose_) {
            std::fprintf(failures_.get(), "skipped: %s: %s\n", SkipText(r).c_str(), r.path.c_str());
        }
        break;
    case Outcome::Failed:
        ++counts_.failed;
        std::fprintf(failures_.get(), "error %d: %s: %s\n", r.errorNumber, r.errorText.c_str(),
                     r.path.c_str());
        break;
    case Outcome::Cancelled:
        ++counts_.cancelled;
        break;
    }
    // A failed file has its error line already, so a cut is not told as well, neither here nor as
    // source_cut in the JSON record.
    const bool cut = r.sourceEnding.cutShort && r.outcome != Outcome::Failed;
    if (cut) {
        std::fprintf(failures_.get(), "warning: %s\n",
                     CutShortText(r.sourceEnding, r.path).c_str());
    }
    counts_.inputBytes += r.inputBytes;
    counts_.outputBytes += r.outputBytes;
    if (r.redone != Redo::Skip) {
        ++counts_.redone[static_cast<std::size_t>(r.redone)];
    }
    return cut;
}

// After the first failed write nothing more is tried. RunBatch sees the flag through OutputLost
// and cancels the batch.
void BatchReport::Write(const std::string& line) {
    if (!outputLost_ && !WriteStandardOutput(line)) {
        outputLost_ = true;
    }
}

BatchCounts BatchReport::Counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void BatchReport::Finish(uint64_t files, double seconds) {
    std::lock_guard lock(mutex_);
    // Going back to the start is also what the C library requires between writing to a stream and
    // reading from it.
    std::rewind(failures_.get());
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, failures_.get())) > 0;) {
        std::fwrite(buffer, 1, n, stderr);
    }
    const BatchCounts& c = counts_;
    // The guard keeps the unsigned subtraction from wrapping: 105 files with 60 done leave 45, and
    // a count beyond `files` gives 0.
    const uint64_t notStarted = files > c.Done() ? files - c.Done() : 0;
    std::fprintf(
        stderr,
        "%llu converted, %llu skipped, %llu failed, %llu cancelled, %llu not started "
        "of %llu files; %.1f MB in, %.1f MB out; %.2f s\n",
        static_cast<unsigned long long>(c.converted), static_cast<unsigned long long>(c.skipped),
        static_cast<unsigned long long>(c.failed), static_cast<unsigned long long>(c.cancelled),
        static_cast<unsigned long long>(notStarted), static_cast<unsigned long long>(files),
        Megabytes(c.inputBytes), Megabytes(c.outputBytes), seconds);
    // The outputs there already that were made again, by why.
    nlohmann::ordered_json redone = nlohmann::ordered_json::object();
    std::string redoneText;
    uint64_t redoneCount = 0;
    // Starts past slot 0, so it counts on Redo::Skip being 0; Count raises no slot for that value.
    for (std::size_t i = 1; i < c.redone.size(); ++i) {
        const RedoWords& why = WordsOf(static_cast<Redo>(i));
        redone[why.name] = c.redone[i];
        redoneCount += c.redone[i];
        if (c.redone[i] > 0) {
            redoneText +=
                (redoneText.empty() ? "" : ", ") + std::to_string(c.redone[i]) + " " + why.text;
        }
    }
    std::string skippedText;
    nlohmann::ordered_json skippedBy = nlohmann::ordered_json::object();
    // Zero counts go into the JSON object but not into the text: counts of 3, 0, 0 and 1 give "3
    // made already, 1 would overwrite another's output".
    for (std::size_t i = 0; i < c.skippedBy.size(); ++i) {
        const SkipWords& why = WordsOf(static_cast<SkipReason>(i));
        skippedBy[why.name] = c.skippedBy[i];
        if (c.skippedBy[i] > 0) {
            skippedText +=
                (skippedText.empty() ? "" : ", ") + std::to_string(c.skippedBy[i]) + " " + why.text;
        }
    }
    if (!skippedText.empty()) {
        std::fprintf(stderr, "skipped: %s\n", skippedText.c_str());
    }
    if (skipExisting_ && redoneCount > 0) {
        std::fprintf(stderr, "%llu made again: %s\n", static_cast<unsigned long long>(redoneCount),
                     redoneText.c_str());
    }
    if (json_) {
        nlohmann::ordered_json summary = {
            {"record", "summary"},         {"files", files},
            {"converted", c.converted},    {"skipped", c.skipped},
            {"skipped_by", skippedBy},     {"failed", c.failed},
            {"cancelled", c.cancelled},    {"not_started", notStarted},
            {"input_bytes", c.inputBytes}, {"output_bytes", c.outputBytes},
            {"seconds", seconds}};
        if (skipExisting_) {
            summary["redone"] = redone;
        }
        // This write can fail too; RunBatch looks at OutputLost after Finish, so the loss still
        // shows in the exit status.
        Write(Line(summary));
    }
}

} // namespace sonabrix::cli
