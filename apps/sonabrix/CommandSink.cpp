/*
 * Turns the control's events into flags, callbacks, JSON lines and error messages. Each run event
 * first gives beforeFirstEvent its one call, so what that writes precedes the event's own line;
 * beforeEnd likewise runs ahead of the last line.
 */
#include "CommandSink.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "TextEscape.h"

namespace sonabrix::cli {

void PrintError(int32_t number, const std::string& text) {
    std::fprintf(stderr, "error %d: %s\n", number, Escaped(text).c_str());
}

void CommandSink::Line(const nlohmann::ordered_json& event) {
    // The flush sends each event at once and brings out a failed write, which printf alone could
    // leave hidden in the buffer.
    if (std::printf("%s\n", event.dump().c_str()) < 0 || std::fflush(stdout) != 0) {
        outputLost = true;
    }
}

void CommandSink::First() {
    if (!started_ && beforeFirstEvent) {
        // Set before the call, so that an event raised inside the callback does not start it
        // again.
        started_ = true;
        beforeFirstEvent();
    }
}

void CommandSink::Progress(int32_t percent) {
    First();
    if (jsonEvents) {
        Line({{"event", "Progress"}, {"percent", percent}});
    }
    if (onProgress) {
        onProgress(percent);
    }
}

void CommandSink::Done() {
    First();
    if (beforeEnd) {
        beforeEnd();
    }
    done = true;
    if (jsonEvents) {
        Line({{"event", "Done"}});
    }
}

void CommandSink::Aborted() {
    First();
    if (beforeEnd) {
        beforeEnd();
    }
    aborted = true;
    if (jsonEvents) {
        Line({{"event", "Aborted"}});
    }
}

void CommandSink::ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) {
    First();
    failed = true;
    if (jsonEvents) {
        Line({{"event", "Error"},
              {"number", number},
              {"kind", ErrorKindName(kind)},
              {"description", description}});
    }
    // Silences the message alone: the failed flag and the JSON line are already done.
    if (!quietErrors || !quietErrors()) {
        PrintError(number, Explained(kind, description, paths));
    }
}

} // namespace sonabrix::cli
