// sonabrix convert: one run of the control, started with Convert and carried by the message
// loop until Done, Aborted or Error; Ctrl-C cancels it.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "FormatSelection.h"
#include "ProgressBar.h"
#include "TerminalChooser.h"
#include "WavFiles.h"

namespace sonabrix::cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

// Ctrl-C only sets a flag; the run's next Progress event turns it into Cancel.
class InterruptScope {
public:
    InterruptScope() {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    struct sigaction previous_ {};
};

// Opens the source once before the run to learn its PCM shape; errors are already printed.
bool SourceShape(cSonabrix& control, const std::string& source, int32_t& rate, int32_t& channels) {
    if (control.OpenFile(source) != 0) {
        return false;
    }
    rate = control.Info_Samplerate();
    channels = control.Info_Channels();
    control.CloseFile();
    return true;
}

std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, CommandSink& sink,
                                         const ConvertOptions& o) {
    if (!o.choose && !o.tag && !o.format) {
        return ChosenFormat{"PCM", "44.100 kHz, 16 Bit, Stereo"};
    }
    int32_t rate = 0;
    int32_t channels = 0;
    if ((o.choose || !o.format) && !SourceShape(control, o.source, rate, channels)) {
        return std::nullopt;
    }
    if (o.choose) {
        TerminalChooser chooser;
        ChosenFormat chosen;
        control.SetFormatDialog(chosen.tag, chosen.format, rate, static_cast<int16_t>(channels), 16,
                                0, "Choose the output format");
        if (chooser.cancelled()) {
            std::fprintf(stderr, "cancelled: no format chosen\n");
            return std::nullopt;
        }
        return chosen;
    }
    return SelectByNames(control, sink, o.tag.value_or("PCM"), o.format, rate, channels);
}

} // namespace

int Convert(const ConvertOptions& o) {
    cSonabrix control;
    CommandSink sink;
    control.Advise(sink);
    control.Init();
    const auto chosen = ChooseFormat(control, sink, o);
    if (!chosen) {
        return kExitFailed;
    }
    // Raw output is taken from a complete WAV file written next to the destination.
    const std::string written = o.raw ? o.destination + ".sonabrix-part" : o.destination;
    control.SourceFile(o.source);
    control.Destination(written);
    control.ConvertStartFromSec(o.start);
    control.ConvertLengthSec(o.length);

    sink.jsonEvents = o.events;
    const bool bar = !o.events && !o.quiet && ::isatty(STDERR_FILENO);
    std::optional<ProgressBar> progress;
    InterruptScope interrupts;
    sink.onProgress = [&](int32_t percent) {
        if (g_interrupted) {
            control.Cancel();
        }
        if (bar) {
            if (!progress) {
                const double whole = control.Info_Duration() / 1000.0;
                progress.emplace(o.length > 0 ? std::min<double>(o.length, whole) : whole);
            }
            progress->Update(percent);
        }
    };
    sink.onEnd = [] { QuitMessageLoop(); };
    control.Convert();
    RunMessageLoop();
    if (progress) {
        progress->Finish();
    }
    if (o.raw && std::filesystem::exists(written)) {
        const bool extracted = ExtractData(written, o.destination);
        std::filesystem::remove(written);
        if (!extracted) {
            PrintError(1, "cannot write " + o.destination);
            return kExitFailed;
        }
    }
    if (sink.failed) {
        return kExitFailed;
    }
    if (bar && sink.done) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(o.destination, ec);
        std::fprintf(stderr, "%s: %s, %s, %llu bytes, %s\n", o.destination.c_str(),
                     chosen->tag.c_str(), chosen->format.c_str(),
                     static_cast<unsigned long long>(size),
                     control.SecondsAsTimeString(control.Info_Duration() / 1000).c_str());
    }
    return sink.aborted ? kExitAborted : kExitOk;
}

} // namespace sonabrix::cli
