// sonabrix: converts WAV files between the installed codecs' formats and shows what is
// installed, through the Sonabrix control. No input ends it with an abort: whatever escapes a
// command is reported as an error.
#include <csignal>
#include <cstdio>
#include <exception>

#include <sonabrix/AutomationError.h>

#include "CommandLine.h"
#include "Commands.h"
#include "TextEscape.h"

int main(int argc, char** argv) {
    using namespace sonabrix::cli;
    // A closed pipe and a file size limit then fail the write that meets them, which the
    // program reports, instead of killing it with a torn file behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return RunCommandLine(argc, argv);
    } catch (const sonabrix::AutomationError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), Escaped(e.description()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sonabrix: %s\n", Escaped(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "sonabrix: failed for a reason it cannot name\n");
    }
    return kExitFailed;
}
