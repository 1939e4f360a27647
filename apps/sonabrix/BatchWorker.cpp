#include "BatchWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>

#include <sonabrix/SourceSetup.h>

#include "FormatSelection.h"
#include "OutputName.h"

namespace sonabrix::cli {
namespace fs = std::filesystem;
namespace {

// How the control's run of one file ended.
struct RunSink : cSonabrixEvents {
    std::function<void(int32_t)> onProgress;
    bool done = false;
    bool aborted = false;
    std::optional<std::pair<int32_t, std::string>> error; // the first, which names the cause

    void Reset() {
        done = aborted = false;
        error.reset();
    }
    void Progress(int32_t percent) override { onProgress(percent); }
    void Done() override { done = true; }
    void Aborted() override { aborted = true; }
    void Error(int32_t number, const std::string& description) override {
        if (!error) {
            error.emplace(number, description);
        }
    }
};

class Worker {
public:
    Worker(const BatchJob& job, unsigned index)
        : job_(job), underWay_(job.underWay[index]), setup_(job.format, job.start) {
        control_.Advise(sink_);
        control_.Init();
        control_.ConvertWindow(job.start, job.length);
        control_.SearchQuality(job.quality);
        // A file cut short by a cancel is no output of the batch: the destination stays as it
        // was, and a resumed batch converts the file again.
        control_.KeepCancelledOutput(false);
    }

    void Run() {
        while (!job_.cancel) {
            const auto entry = job_.files.Next();
            if (!entry) {
                return;
            }
            FileRecord record;
            record.path = entry->path;
            record.inputBytes = entry->bytes;
            const auto start = std::chrono::steady_clock::now();
            try {
                Take(record);
            } catch (const AutomationError& e) {
                Fail(record, e.number(), e.description());
            } catch (const std::bad_alloc&) {
                Fail(record, ErrorNumberOf(ErrorKind::OutOfMemory),
                     ErrorTextOf(ErrorKind::OutOfMemory));
            } catch (const std::exception& e) {
                Fail(record, 1, e.what());
            }
            record.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            underWay_ = 0;
            job_.report.Add(record);
        }
    }

private:
    static void Fail(FileRecord& record, int32_t number, std::string text) {
        record.outcome = Outcome::Failed;
        record.errorNumber = number;
        record.errorText = std::move(text);
    }

    void Take(FileRecord& record) {
        const fs::path source = job_.in / record.path;
        const std::string output = OutputPathOf(record.path, job_.outputExtension).string();
        const fs::path destination = job_.out / output;
        std::error_code ec;
        // A link in the output tree may lead into the input tree: that file is never written.
        if (job_.tree.Holds(destination)) {
            Fail(record, ErrorNumberOf(ErrorKind::DestinationInSourceTree),
                 ErrorTextOf(ErrorKind::DestinationInSourceTree, {destination.string()}));
            return;
        }
        const auto sourceStamp = StampOf(source);
        if (job_.skipExisting && fs::exists(destination, ec)) {
            const Redo redo = sourceStamp ? job_.made.Check(output, *sourceStamp) : Redo::Source;
            if (redo == Redo::Skip) {
                record.outcome = Outcome::Skipped;
                record.outputBytes = fs::file_size(destination, ec);
                return;
            }
            record.redone = redo;
        }
        if (fs::create_directories(destination.parent_path(), ec); ec) {
            Fail(record, ErrorNumberOf(ErrorKind::FolderNotMade),
                 ErrorTextOf(ErrorKind::FolderNotMade, {ec.message()}));
            return;
        }
        sink_.Reset();
        sink_.onProgress = [&](int32_t percent) {
            underWay_ =
                record.inputBytes * static_cast<uint64_t>(std::clamp(percent, 0, 100)) / 100;
            if (job_.cancel) {
                control_.Cancel();
            }
        };
        if (!Prepare(record, source)) {
            return;
        }
        control_.SourceFile(source.string());
        control_.Destination(destination.string());
        control_.ConvertX();
        record.sourceEnding = control_.RunSourceEnding();
        if (sink_.error) {
            Fail(record, sink_.error->first, sink_.error->second);
        } else if (sink_.aborted) {
            record.outcome = Outcome::Cancelled;
        } else if (sink_.done) {
            record.outcome = Outcome::Converted;
            record.outputBytes = fs::file_size(destination, ec);
            // Made from the whole source as it stood: what a later --skip-existing may keep.
            if (sourceStamp && !record.sourceEnding.cutShort) {
                job_.made.Add(output, *sourceStamp);
            }
        } else {
            Fail(record, ErrorNumberOf(ErrorKind::NoOutcome), ErrorTextOf(ErrorKind::NoOutcome));
        }
    }

    // Opens the source and sets the format for it; false when the file failed.
    bool Prepare(FileRecord& record, const fs::path& source) {
        // The run itself reports a source it cannot open, where nothing else needs it first.
        auto opened = setup_.NeedsSource()
                          ? setup_.Open(control_, source.string())
                          : std::variant<OpenedSource, SetupRefusal>(OpenedSource{});
        std::optional<SetupRefusal> refused;
        if (auto* refusal = std::get_if<SetupRefusal>(&opened)) {
            refused = std::move(*refusal);
        } else {
            const auto& facts = std::get<OpenedSource>(opened);
            const bool isNew = setup_.IsNew(facts); // a refusal's reasons are printed once
            refused = setup_.Choose(control_, facts);
            if (isNew && refused && refused->reasons) {
                job_.progress.Aside([&] { PrintRefusal(*refused->reasons, job_.format); });
            }
        }
        if (refused) {
            Fail(record, refused->number, refused->text);
            return false;
        }
        return true;
    }

    const BatchJob& job_;
    std::atomic<uint64_t>& underWay_;
    SourceSetup setup_;
    RunSink sink_;
    cSonabrix control_;
};

} // namespace

void RunBatchWorker(const BatchJob& job, unsigned index) {
    // A worker that cannot even start leaves its files to the others; the batch counts any
    // file left over as not converted.
    try {
        Worker(job, index).Run();
    } catch (const std::exception& e) {
        job.progress.Aside(
            [&] { std::fprintf(stderr, "worker %u stopped: %s\n", index, e.what()); });
    }
}

} // namespace sonabrix::cli
