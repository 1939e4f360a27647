#include "CommandSink.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace sonabrix::cli {

void PrintError(int32_t number, const std::string& text) {
    std::fprintf(stderr, "error %d: %s\n", number, text.c_str());
}

void CommandSink::Line(const nlohmann::json& event) {
    if (std::printf("%s\n", event.dump().c_str()) < 0 || std::fflush(stdout) != 0) {
        outputLost = true;
    }
}

void CommandSink::Progress(int32_t percent) {
    if (jsonEvents) {
        Line({{"event", "Progress"}, {"percent", percent}});
    }
    if (onProgress) {
        onProgress(percent);
    }
}

void CommandSink::Done() {
    done = true;
    if (jsonEvents) {
        Line({{"event", "Done"}});
    }
}

void CommandSink::Aborted() {
    aborted = true;
    if (jsonEvents) {
        Line({{"event", "Aborted"}});
    }
}

void CommandSink::Error(int32_t number, const std::string& description) {
    failed = true;
    if (jsonEvents) {
        Line({{"event", "Error"}, {"number", number}, {"description", description}});
    }
    PrintError(number, description);
}

} // namespace sonabrix::cli
