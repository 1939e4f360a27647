// What the control's tests share: a sink that writes every event down, and the generated and
// checked WAV files of the suites' shared helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "WavFiles.h"

namespace sonabrix::test {

// Writes each event as text: "Progress 42", "Done", "Aborted", "Error 1 Empty source file",
// "TagCodecs PCM" (names cut at their first NUL; `rawNames` keeps the whole areas).
struct RecordingSink : cSonabrixEvents {
    std::vector<std::string> events;
    std::vector<std::string> rawNames;
    std::vector<ErrorKind> errorKinds; // of the Error events, in order
    std::function<void(int32_t)> onProgress;
    std::function<void()> onDone;

    void Progress(int32_t percent) override;
    void Done() override;
    void Aborted() override;
    void Error(int32_t number, const std::string& description) override;
    void ErrorWithKind(ErrorKind kind, int32_t number, const std::string& description) override;
    void TagCodecs(const std::string& name) override;
    void TagFormats(const std::string& name) override;

    // The events other than Progress, in order.
    std::vector<std::string> Endings() const;
    int ProgressCount() const;
};

} // namespace sonabrix::test
