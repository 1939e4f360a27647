// sonabrix batch: every audio file under a folder (by its content) converted into the same place
// under another folder, by a number of workers in one process.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include <sonabrix/EncoderQuality.h>

#include "FormatOptions.h"

namespace sonabrix::cli {

// The output format as `sonabrix convert` takes it, and the rest.
struct BatchOptions : FormatOptions {
    std::string in;
    std::string out;
    std::optional<std::string> start; // as typed: seconds, or m:ss(.fff)
    std::optional<std::string> length;
    EncoderQuality quality = EncoderQuality::Default; // of the ADPCM encoders' search
    unsigned jobs = 0;                                // 0: one per core
    bool skipExisting = false;
    bool json = false;
    bool quiet = false;
    bool verbose = false; // each skipped file listed
};

// The subcommand and its options, filled into `options` when parsed.
CLI::App* AddBatchCommand(CLI::App& app, BatchOptions& options);

// The exit status: 0 when every file was converted or skipped as made already or not audio, 1
// when any failed, was left, or was audio skipped unconverted (no codec library, a clash of
// output names),
// 2 for a usage error, 128 + the signal when SIGINT, SIGTERM or SIGHUP cancelled the batch,
// 141 when the reader of --json went away.
int Batch(const BatchOptions& options);

} // namespace sonabrix::cli
