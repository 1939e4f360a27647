// The program's sink for the control's events: errors go to standard error as they come, said
// with their paths and reasons, names are collected trimmed, and --events writes every run
// event as one JSON line.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include <sonabrix/Names.h>
#include <sonabrix/cSonabrix.h>

#include "ErrorAdvice.h"

namespace sonabrix::cli {

struct CommandSink : cSonabrixEvents {
    bool jsonEvents = false;
    bool done = false;
    bool aborted = false;
    bool failed = false;
    bool outputLost = false; // a --events line could not be written: its reader has gone
    // Errors are not printed: the output's reader has gone, and the run ends as a cancel would.
    std::function<bool()> quietErrors;
    RunPaths paths; // what errors about files name
    std::vector<std::string> tags;
    std::vector<std::string> formats;
    std::function<void()> beforeFirstEvent; // of a run: once, ahead of its first event
    std::function<void(int32_t)> onProgress;
    std::function<void()> beforeEnd; // of a run: ahead of its Done or Aborted

    void Progress(int32_t percent) override;
    void Done() override;
    void Aborted() override;
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override;
    void TagCodecs(const std::string& name) override { tags.push_back(TrimAtNul(name)); }
    void TagFormats(const std::string& name) override { formats.push_back(TrimAtNul(name)); }

    // One --events line on standard output.
    void Line(const nlohmann::ordered_json& event);

private:
    void First();
    bool started_ = false;
};

// Prints "error N: TEXT" on standard error, the text escaped.
void PrintError(int32_t number, const std::string& text);

} // namespace sonabrix::cli
