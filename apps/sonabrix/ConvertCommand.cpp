// sonabrix convert: one run of the control, started with Convert and carried by the message
// loop until Done, Aborted or Error; Ctrl-C, SIGTERM and SIGHUP cancel it, and so does a reader
// of --events that goes away.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <sonabrix/Names.h>
#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "FormatSelection.h"
#include "MetadataReport.h"
#include "ProgressBar.h"
#include "TerminalChooser.h"

namespace sonabrix::cli {
namespace {

volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    g_signal = signal;
}

// The signals only set a flag; the run's next Progress event turns it into Cancel, so the
// shorter file the cancel leaves is complete.
class SignalScope {
public:
    SignalScope() {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &action, &previous_[i]);
        }
    }
    ~SignalScope() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[std::size(kSignals)]{};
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

// The format named by --rate, --channels and --bits, the source's shape filling in; the
// library makes it even where no driver lists it, so the record it took is checked.
std::optional<ChosenFormat> FormatByFields(cSonabrix& control, const ConvertOptions& o) {
    if (o.format || o.choose) {
        PrintError(1,
                   "--rate, --channels and --bits name the format: give no --format or --choose");
        return std::nullopt;
    }
    int32_t rate = 0;
    int32_t channels = 0;
    if ((!o.rate || !o.channels) && !SourceShape(control, o.source, rate, channels)) {
        return std::nullopt;
    }
    const ChosenFormat chosen{
        o.tag.value_or("PCM"),
        LayoutFormatName(static_cast<uint32_t>(o.rate.value_or(rate)),
                         static_cast<uint32_t>(o.bits.value_or(16)),
                         static_cast<uint32_t>(o.channels.value_or(channels)))};
    const auto refuse = [&] {
        PrintError(1, "tag \"" + chosen.tag + "\" makes no format \"" + chosen.format + "\"");
        return std::nullopt;
    };
    try {
        control.SetFormat(chosen.tag, chosen.format);
    } catch (const AutomationError&) {
        return refuse(); // nothing found, and no earlier pick to keep
    }
    const auto record = control.OutputFormat();
    const auto field = [&](std::size_t at, std::size_t bytes) {
        uint32_t v = 0;
        for (std::size_t i = 0; i < bytes && at + i < record.size(); ++i) {
            v |= static_cast<uint32_t>(record[at + i]) << (8 * i);
        }
        return v;
    };
    if (field(4, 4) != static_cast<uint32_t>(o.rate.value_or(rate)) ||
        field(2, 2) != static_cast<uint32_t>(o.channels.value_or(channels)) ||
        field(14, 2) != static_cast<uint32_t>(o.bits.value_or(16))) {
        return refuse();
    }
    return chosen;
}

std::optional<ChosenFormat> ChooseFormat(cSonabrix& control, CommandSink& sink,
                                         const ConvertOptions& o) {
    if (o.rate || o.channels || o.bits) {
        return FormatByFields(control, o);
    }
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
    control.Dither(o.dither);
    control.SourceFile(o.source);
    control.Destination(o.destination);
    control.ConvertStartFromSec(o.start);
    control.ConvertLengthSec(o.length);
    control.WriteWAVHeader(!o.raw);
    ApplyMetadataOptions(control, o.metadata);

    sink.jsonEvents = o.events;
    const bool bar = !o.events && !o.quiet && ::isatty(STDERR_FILENO);
    std::optional<ProgressBar> progress;
    SignalScope signals;
    sink.onProgress = [&](int32_t percent) {
        if (g_signal != 0 || sink.outputLost) {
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
    // What of the source's metadata could not be carried, once the run has read it.
    if (!o.metadata.none && (sink.done || sink.aborted)) {
        PrintMetadataWarnings(control.Metadata());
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
    if (!sink.aborted) {
        return kExitOk;
    }
    // As a shell reports a program ended by the signal.
    if (g_signal != 0) {
        return 128 + g_signal;
    }
    return sink.outputLost ? 128 + SIGPIPE : kExitAborted;
}

} // namespace sonabrix::cli
