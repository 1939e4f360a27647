// One worker of a batch: a control of its own, made on the worker's own thread, that converts
// the files it takes from the batch's list one after the other until the list is empty or the
// batch is cancelled. What it holds is the same for every file: the control and its run's
// buffers, and the entry of the file under way.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <sonabrix/cSonabrix.h>

#include "BatchProgress.h"
#include "BatchReport.h"
#include "FileSpool.h"
#include "FormatSelection.h"
#include "MadeOutputs.h"
#include "SourceTree.h"

namespace sonabrix::cli {

// What every worker of one batch shares.
struct BatchJob {
    std::filesystem::path in;
    std::filesystem::path out;
    std::string outputExtension; // of every output (OutputName.h)
    FormatRequest format;
    double start = 0;  // the window, in seconds
    double length = 0; // 0: to the end
    EncoderQuality quality = EncoderQuality::Default;
    bool skipExisting = false;
    MadeOutputs& made; // what the batches before made, and what this one makes
    FileSpool& files;
    const SourceTree& tree;
    BatchReport& report;
    BatchProgress& progress;
    const std::atomic<bool>& cancel;
    // Per worker: how many bytes of its file under way it has read, for the progress line.
    std::span<std::atomic<uint64_t>> underWay;
};

// Runs worker `index` of the batch on the calling thread, until it is done.
void RunBatchWorker(const BatchJob& job, unsigned index);

} // namespace sonabrix::cli
