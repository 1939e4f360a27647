// What a run wrote, read from the run, as the user sees it: the first line of --events, the
// summary after a run on a terminal, and the report of --verbose.
#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include <sonabrix/FormatChooser.h>

namespace sonabrix::cli {

// "IMA ADPCM, 22.050 kHz, 4 Bit, Mono"; the record's fields where no codec names the format.
std::string FormatText(const FormatChoice& format);

// {"event": "Format", "tag": ..., "alias": ..., "format": ..., "sample_rate": ..., ...}.
nlohmann::ordered_json FormatEvent(const FormatChoice& format);

// The time each stage of the command took, in the order they ran.
class StageTimes {
public:
    // Ends the stage running and starts the next one.
    void Next(std::string name);
    // "open 0.002 s, choose 0.001 s, convert 1.250 s, total 1.253 s".
    std::string Text();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    Clock::time_point stageStart_ = start_;
    std::string stage_;
    std::vector<std::pair<std::string, double>> done_;
};

// --verbose: the chosen format and why, the formats from the source to the output, the times.
void PrintVerbose(const std::string& how, const std::vector<FormatChoice>& chain,
                  StageTimes& times);

} // namespace sonabrix::cli
