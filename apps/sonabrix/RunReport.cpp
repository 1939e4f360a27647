/*
 * Words a run's formats and timings for the user. FormatText makes the readable name that
 * PrintVerbose joins along the chain of conversions, while FormatEvent gives the same format as
 * JSON. StageTimes gathers durations as stages follow one another, and its text closes the verbose
 * report.
 */
#include "RunReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "FormatFields.h"

namespace sonabrix::cli {

std::string FormatText(const FormatChoice& format) {
    std::string tag = format.tagName;
    const auto fields = ReadFields(format.record);
    if (tag.empty()) {
        // A record that cannot be read shows as "tag 0".
        tag = "tag " + std::to_string(fields ? fields->effectiveTag : 0);
    }
    if (!format.formatName.empty()) {
        return tag + ", " + format.formatName;
    }
    if (!fields) {
        return tag;
    }
    return tag + ", " + std::to_string(fields->rate) + " Hz, " + std::to_string(fields->bits) +
           " bits, " + std::to_string(fields->channels) +
           (fields->channels == 1 ? " channel" : " channels");
}

nlohmann::ordered_json FormatEvent(const FormatChoice& format) {
    nlohmann::ordered_json event = {{"event", "Format"},
                                    {"tag", format.tagName},
                                    {"alias", format.tagAlias},
                                    {"format", format.formatName}};
    // Without a readable record the numeric keys are left out, and the event carries the names
    // only.
    if (const auto fields = ReadFields(format.record)) {
        event["tag_number"] = fields->effectiveTag;
        event["sample_rate"] = fields->rate;
        event["channels"] = fields->channels;
        event["bits_per_sample"] = fields->bits;
        event["bitrate"] = fields->bitsPerSecond;
    }
    return event;
}

void StageTimes::Next(std::string name) {
    // One clock reading both ends a stage and starts the next, so no time is lost between them.
    const auto now = Clock::now();
    // An empty name means no stage is running, so the first call records nothing. Time spent
    // before it counts only in the total.
    if (!stage_.empty()) {
        done_.emplace_back(stage_, std::chrono::duration<double>(now - stageStart_).count());
    }
    stage_ = std::move(name);
    stageStart_ = now;
}

std::string StageTimes::Text() {
    // Closes the running stage so that it is listed too. The object is changed by this: a later
    // call adds no stage, but its total has grown.
    Next("");
    std::string text;
    char part[96];
    for (const auto& [name, seconds] : done_) {
        std::snprintf(part, sizeof part, "%s %.3f s, ", name.c_str(), seconds);
        text += part;
    }
    std::snprintf(part, sizeof part, "total %.3f s",
                  std::chrono::duration<double>(Clock::now() - start_).count());
    return text + part;
}

void PrintVerbose(const std::string& how, const std::vector<FormatChoice>& chain,
                  StageTimes& times) {
    // front() and back() need at least one format; with an empty chain only the times are printed.
    if (!chain.empty()) {
        std::fprintf(stderr, "source: %s\n", FormatText(chain.front()).c_str());
        std::fprintf(stderr, "output: %s (by %s)\n", FormatText(chain.back()).c_str(), how.c_str());
        std::string path;
        for (const auto& f : chain) {
            // A chain of one format prints that format alone, without an arrow.
            path += (path.empty() ? "" : " -> ") + FormatText(f);
        }
        std::fprintf(stderr, "conversions: %s\n", path.c_str());
    }
    std::fprintf(stderr, "time: %s\n", times.Text().c_str());
}

} // namespace sonabrix::cli
