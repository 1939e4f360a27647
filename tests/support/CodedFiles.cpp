/*
 * Runs command-line tools for tests through RunCommand and judges each by its exit status alone.
 * MakeSignal only composes a sox command; RunIn gives it the folder, so its file names can be
 * relative.
 */
#include "CodedFiles.h"

#include <gtest/gtest.h>

namespace sonabrix::test {

std::string MissingTool(std::initializer_list<std::string_view> tools) {
    for (const auto tool : tools) {
        if (RunCommand("command -v '" + std::string(tool) + "' >/dev/null 2>&1").status != 0) {
            return std::string(tool);
        }
    }
    return {};
}

bool RunIn(const TempDir& dir, const std::string& command) {
    const auto err = dir.File("stderr.txt");
    // The braces make both redirections cover the whole of a compound command.
    const auto r = RunCommand("cd '" + dir.path().string() + "' && { " + command + "; } 2>'" + err +
                              "' </dev/null");
    if (r.status != 0) {
        const auto text = ReadFile(err);
        ADD_FAILURE() << command << " failed: " << std::string(text.begin(), text.end());
        return false;
    }
    return true;
}

bool MakeSignal(const TempDir& dir, const std::string& name, uint32_t rate, uint16_t channels,
                uint16_t bits, double seconds) {
    // -R repeats the same noise every run and -D adds no dither. Eight generators follow synth,
    // one per channel in order.
    return RunIn(dir,
                 "sox -R -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                     " -b " + std::to_string(bits) + " '" + name + "' synth " +
                     std::to_string(seconds) +
                     " sine 300-3000 pinknoise sine 1000 sine 60 brownnoise sine 2000 square 100 "
                     "sine 5000-200 gain -3");
}

} // namespace sonabrix::test
