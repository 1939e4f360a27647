/*
 * Turns the parsed options into one batch run: it checks what it can early, lists the input tree
 * into a spool, has a pool of workers convert what the spool holds, and derives the exit status
 * from the report. The listing ends before the first worker starts, so the totals are known from
 * the outset. While the workers run, the main thread polls for signals, sets the shared cancel
 * flag and draws progress from the report's counts and the workers' byte slots.
 */
#include "BatchCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <sonabrix/Interrupt.h>
#include <sonabrix/SourceSetup.h>
#include <sonabrix/cSonabrix.h>

#include "BatchWorker.h"
#include "CommandSink.h"
#include "Commands.h"
#include "FormatSelection.h"
#include "QualityOption.h"
#include "SourceListing.h"
#include "TimeArgument.h"
#include "TreeWalk.h"
#include "WorkerPool.h"

namespace sonabrix::cli {
namespace fs = std::filesystem;
namespace {

// The container of every output.
constexpr const char* kOutputExtension = "wav";

// The signals that cancel a batch are blocked in every thread and taken by the main one
// between its looks at the workers, so no handler runs on a worker's stack.
class BlockedSignals {
public:
    BlockedSignals() {
        sigemptyset(&set_);
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&set_, s);
        }
        // New threads inherit the mask of the thread that makes them, so this object has to exist
        // before the worker pool does; with a thread started earlier, a signal's default action
        // could still end the process.
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    }
    // The signal that has come, or 0. They stay blocked: one that comes after the batch
    // waits, unhandled, until the process ends by its own exit status.
    int Pending() {
        const timespec now{};
        // The zero timeout makes this a poll: with nothing pending it returns -1 at once, which
        // becomes 0 below. A signal returned here is taken off the pending set, so it is not seen
        // twice.
        const int s = sigtimedwait(&set_, nullptr, &now);
        return s > 0 ? s : 0;
    }

private:
    sigset_t set_{};
};

// The files to convert in a list, those skipped and the folders that could not be read in the
// report already. False when the input folder itself could not be read.
bool ListFiles(const fs::path& in, const fs::path& out, SourceListing& listing, SourceTree& tree,
               BatchReport& report, uint64_t& unreadable) {
    const bool walked = WalkTree(
        in, out,
        {.file = [&](const fs::path& relative, uint64_t bytes) { listing.File(relative, bytes); },
         .failure =
             [&](const fs::path& relative, const std::string& reason) {
                 // Such a folder has a record in the report but no entry in the list, so RunBatch
                 // adds this count to the total. The record keeps its default outcome, Failed,
                 // which rules out exit status 0.
                 ++unreadable;
                 FileRecord record;
                 record.path = relative.string();
                 record.errorNumber = 1;
                 record.errorText = "Can't read folder: " + reason;
                 report.Add(record);
             },
         .linked = [&](uint64_t device, uint64_t inode) { tree.AddLinked(device, inode); },
         .folderDone = [&](const fs::path& folder) { listing.FolderDone(folder); }});
    if (!listing.Spooled()) {
        throw std::runtime_error("the list of files could not be written");
    }
    return walked;
}

// The window's start and length in seconds, as `sonabrix convert` reads them; nothing once
// the usage error is printed.
std::optional<std::pair<double, double>> WindowOf(const BatchOptions& o) {
    std::pair<double, double> window{0, 0};
    for (const auto& [option, text, value] : {std::tuple{"--start", o.start, &window.first},
                                              std::tuple{"--length", o.length, &window.second}}) {
        if (!text) {
            continue;
        }
        const auto seconds = ParseSeconds(*text);
        // Only a length is refused at 0, told apart by its address: --start 0 is fine, --length 0
        // is an error. A length of 0 in the result thus means that none was given.
        if (!seconds || (value == &window.second && *seconds == 0)) {
            std::fprintf(stderr,
                         "sonabrix batch: %s takes seconds (90, 12.5) or minutes and seconds "
                         "(1:30, 1:05.250) above 0 for a length, not %s\n",
                         option, QuotedTimeText(*text).c_str());
            return std::nullopt;
        }
        *value = *seconds;
    }
    return window;
}

// The options that make an output what it is, as text: outputs made with the same text may be
// kept by --skip-existing.
std::string Settings(const BatchOptions& o, std::pair<double, double> window) {
    const auto text = [](const auto& value) {
        if (!value) {
            return std::string("-");
        }
        std::ostringstream s;
        s << std::setprecision(17) << *value;
        return s.str();
    };
    std::ostringstream s;
    // The window goes in as parsed numbers, so --start 90 and --start 1:30 make the same text. A
    // new option that alters the outputs has to be added here, or --skip-existing would keep
    // outputs made with another value of it.
    s << std::setprecision(17) << "tag=" << text(o.tag) << "\nformat=" << text(o.format)
      << "\nrate=" << text(o.rate) << "\nchannels=" << text(o.channels) << "\nbits=" << text(o.bits)
      << "\nbitrate=" << text(o.bitrate) << "\nstart=" << window.first
      << "\nlength=" << window.second << "\nquality=" << static_cast<int>(o.quality);
    return s.str();
}

// hardware_concurrency may return 0, hence the floor of 1. There are never more workers than
// files: 8 cores and 3 files give 3, and an empty list gives 0.
unsigned WorkerCount(unsigned asked, uint64_t files) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<uint64_t>(asked > 0 ? asked : cores, files));
}

} // namespace

CLI::App* AddBatchCommand(CLI::App& app, BatchOptions& o) {
    auto* b = app.add_subcommand(
        "batch", "Convert every audio file under IN_DIR into the same place under OUT_DIR");
    b->add_option("IN_DIR", o.in, "Folder of the sources")
        ->required()
        ->check(CLI::ExistingDirectory);
    b->add_option("OUT_DIR", o.out, "Folder of the outputs (made as needed)")->required();
    b->add_option("--tag", o.tag,
                  "Output format tag: its whole name or alias (sonabrix tags), any letter case");
    auto* format = b->add_option("--format", o.format,
                                 "Output format: its whole name (sonabrix formats TAG), or parts "
                                 "of it that name one format");
    const auto field = [&](const char* name, std::optional<int32_t>& value, const char* text,
                           int32_t low, int32_t high) {
        b->add_option(name, value, text)->check(CLI::Range(low, high))->excludes(format);
    };
    field("--rate", o.rate, "Output sample rate in Hz (default: each source's)", 1000, 384000);
    field("--channels", o.channels, "Output channels (default: each source's)", 1, 65535);
    field("--bits", o.bits,
          "Output bits per sample (default: each source's where the tag holds them)", 1, 64);
    b->add_option("--bitrate", o.bitrate, "Output bit rate in kbit/s, as 128 or 88.8")
        ->check(CLI::PositiveNumber)
        ->excludes(format);
    b->add_option("--start", o.start,
                  "Start of the window: seconds (12.5) or minutes and seconds (1:05.250)");
    b->add_option("--length", o.length, "Length of the window, in the same forms");
    AddQualityOption(*b, o.quality);
    // The range begins at 1, which leaves 0 to mean that no number was given.
    b->add_option("--jobs", o.jobs, "Worker threads (default: one per core)")
        ->check(CLI::Range(1, 4096));
    b->add_flag("--skip-existing", o.skipExisting,
                "Leave outputs that a batch made from the same source (by size and time) with "
                "the same options, and that are as it left them");
    b->add_flag("--json", o.json, "One JSON line per file and a summary on standard output");
    b->add_flag("--quiet", o.quiet, "No progress line");
    b->add_flag("-v,--verbose", o.verbose, "List each skipped file and why");
    return b;
}

namespace {

int RunBatch(const BatchOptions& o) {
    const auto start = std::chrono::steady_clock::now();
    const auto window = WindowOf(o);
    if (!window) {
        return kExitUsage;
    }
    const fs::path in = o.in;
    const fs::path out = o.out;
    std::error_code ec;
    // The error code decides, since create_directories also returns false for a folder that was
    // there. The folder must exist for the comparison below, which sees through links and other
    // spellings of the path.
    if (fs::create_directories(out, ec); ec) {
        PrintError(ErrorNumberOf(ErrorKind::FolderNotMade),
                   ErrorTextOf(ErrorKind::FolderNotMade, {ec.message()}) + ": " + o.out);
        return kExitFailed;
    }
    if (fs::equivalent(in, out, ec)) {
        std::fprintf(stderr, "error: the output folder is the input folder: %s\n", o.out.c_str());
        return kExitUsage;
    }
    const FormatRequest request = o.Request();
    // What depends on no source fails before any file is read.
    if (const auto refused = SourceSetup(request, window->first).CheckNames()) {
        if (refused->reasons) {
            PrintRefusal(*refused->reasons, request);
        }
        return kExitFailed;
    }
    BlockedSignals signals;
    FileSpool files;
    BatchReport report(o.json, o.skipExisting, o.verbose);
    MadeOutputs made(out, Settings(o, *window));
    uint64_t unreadable = 0;
    SourceTree tree(in, out);
    SourceListing listing(in, kOutputExtension, files, report);
    if (!ListFiles(in, out, listing, tree, report, unreadable)) {
        PrintError(1, "Can't read folder: " + o.in);
        return kExitFailed;
    }
    BatchProgress progress(!o.json && !o.quiet && ::isatty(STDERR_FILENO), files.Count(),
                           files.Bytes());
    const unsigned jobs = WorkerCount(o.jobs, files.Count());
    std::atomic<bool> cancel{false};
    // One slot per worker, sized once and for all here because atomics cannot be moved to grow the
    // vector.
    std::vector<std::atomic<uint64_t>> underWay(jobs);
    const BatchJob job{in,
                       out,
                       kOutputExtension,
                       request,
                       window->first,
                       window->second,
                       o.quality,
                       o.skipExisting,
                       made,
                       files,
                       tree,
                       report,
                       progress,
                       cancel,
                       underWay};
    // What the report holds before the workers start: no part of the progress line's files.
    const uint64_t listed = unreadable + listing.Skipped();
    int signal = 0;
    {
        // The block ends the pool before the final counts are read. The lambda holds `job` by
        // reference, so `job` has to outlive the pool.
        WorkerPool pool(jobs, [&](unsigned index) { RunBatchWorker(job, index); });
        while (!pool.WaitFor(std::chrono::milliseconds(100))) {
            // Only the first signal is kept: once `signal` is set, Pending is not called again,
            // and the exit status stays that signal's.
            if (signal == 0 && (signal = signals.Pending()) != 0) {
                // A worker's --json line blocked on a stalled reader gives up.
                InterruptTransfers();
            }
            // Worked out anew on each pass, yet it never falls back to false, since neither a
            // signal nor a lost output is taken back. The workers look at it before each file and
            // at each progress report.
            cancel = signal != 0 || report.OutputLost();
            // The counts are read before the slots, and a worker clears its slot before it adds
            // its record, so a finishing file may be missing from the sum for a moment but is not
            // counted twice.
            const BatchCounts counts = report.Counts();
            uint64_t bytes = counts.inputBytes;
            for (const auto& b : underWay) {
                bytes += b;
            }
            progress.Draw(counts.Done() - listed, bytes);
        }
    }
    progress.Finish();
    const uint64_t total = files.Count() + listed;
    report.Finish(total,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A signal outranks a lost output: SIGINT, number 2, gives 130 even if the reader of --json
    // has gone too.
    if (signal != 0) {
        return 128 + signal;
    }
    if (report.OutputLost()) {
        return 128 + SIGPIPE;
    }
    const BatchCounts counts = report.Counts();
    // Failed, cancelled and never started files leave the sum short of the total. With 10 files, 8
    // converted and 2 skipped, one of them for a name clash, the sum fits but LeftOut is 1, so the
    // batch still fails.
    return counts.converted + counts.skipped == total && counts.LeftOut() == 0 ? kExitOk
                                                                               : kExitFailed;
}

} // namespace

// Turns a standard exception from RunBatch, such as the one for a list that could not be written,
// into a printed error and a failed exit status.
int Batch(const BatchOptions& options) {
    try {
        return RunBatch(options);
    } catch (const std::exception& e) {
        PrintError(1, e.what());
        return kExitFailed;
    }
}

} // namespace sonabrix::cli
