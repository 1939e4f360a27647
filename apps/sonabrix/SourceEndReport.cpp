/*
 * Puts a SourceEnding into words for the command line. The event takes its sentence from the same
 * function as the plain warning and adds the bare millisecond counts, so the two cannot disagree.
 */
#include "SourceEndReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace sonabrix::cli {
namespace {

std::string Seconds(int32_t ms) {
    // Dividing by 1000.0 keeps the fraction, so 1250 gives "1.250 s"; the longest int32_t value
    // still fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000.0);
    return text;
}

} // namespace

std::string CutShortText(const SourceEnding& ending, const std::string& sourceShown) {
    return "premature end of " + sourceShown +
           ": the file became shorter while it was read, after " + Seconds(ending.readMs) +
           " of the " + Seconds(ending.heldMs) + " it held; the output holds the " +
           Seconds(ending.readMs) + " read";
}

nlohmann::ordered_json CutShortEvent(const SourceEnding& ending, const std::string& sourceShown) {
    return {{"event", "Warning"},
            {"warning", "source_cut"},
            {"text", CutShortText(ending, sourceShown)},
            {"held_ms", ending.heldMs},
            {"read_ms", ending.readMs}};
}

std::string PartialFrameText(const SourceEnding& ending) {
    const auto bytes = ending.partialFrameBytes;
    return "the source's last frame is cut: its " + std::to_string(bytes) +
           (bytes == 1 ? " byte is" : " bytes are") + " left out";
}

} // namespace sonabrix::cli
