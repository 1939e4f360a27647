// sonabrix batch: every WAV file under a folder converted into the same place under another
// folder, by a number of workers in one process.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "BatchFormat.h"

namespace sonabrix::cli {

struct BatchOptions {
    std::string in;
    std::string out;
    FormatOptions format;
    int32_t start = 0;
    int32_t length = 0;
    unsigned jobs = 0; // 0: one per core
    bool skipExisting = false;
    bool json = false;
    bool quiet = false;
};

// The subcommand and its options, filled into `options` when parsed.
CLI::App* AddBatchCommand(CLI::App& app, BatchOptions& options);

// The exit status: 0 when every file was converted or skipped, 1 when any failed or was left,
// 2 for a usage error, 128 + the signal when SIGINT, SIGTERM or SIGHUP cancelled the batch,
// 141 when the reader of --json went away.
int Batch(const BatchOptions& options);

} // namespace sonabrix::cli
