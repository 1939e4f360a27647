/*
 * Turns the control's callbacks into lines of text in one shared list, so a test can compare a
 * run's events, order included, with expected strings.
 */
#include "ControlTestKit.h"

#include <algorithm>

#include <sonabrix/Names.h>

namespace sonabrix::test {

void RecordingSink::Progress(int32_t percent) {
    events.push_back("Progress " + std::to_string(percent));
    // The event is recorded before the handler runs, so a handler that cancels when
    // ProgressCount() reaches 3 counts the current call too.
    if (onProgress) {
        onProgress(percent);
    }
}

void RecordingSink::Done() {
    events.emplace_back("Done");
    if (onDone) {
        onDone();
    }
}

void RecordingSink::Aborted() {
    events.emplace_back("Aborted");
}

void RecordingSink::Error(int32_t number, const std::string& description) {
    events.push_back("Error " + std::to_string(number) + " " + description);
}

void RecordingSink::ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) {
    errorKinds.push_back(kind);
    // Error adds the text; a direct call to it records no kind, leaving errorKinds shorter than
    // the Error events.
    Error(number, description);
}

void RecordingSink::TagCodecs(const std::string& name) {
    rawNames.push_back(name);
    events.push_back("TagCodecs " + TrimAtNul(name));
}

void RecordingSink::TagFormats(const std::string& name) {
    rawNames.push_back(name);
    events.push_back("TagFormats " + TrimAtNul(name));
}

std::vector<std::string> RecordingSink::Endings() const {
    std::vector<std::string> out;
    // Relies on the prefix Progress() writes, as ProgressCount() does: change all three together.
    std::ranges::copy_if(events, std::back_inserter(out),
                         [](const std::string& e) { return !e.starts_with("Progress"); });
    return out;
}

int RecordingSink::ProgressCount() const {
    return static_cast<int>(std::ranges::count_if(
        events, [](const std::string& e) { return e.starts_with("Progress"); }));
}

} // namespace sonabrix::test
