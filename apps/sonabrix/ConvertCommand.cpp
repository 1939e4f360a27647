// sonabrix convert: one run of the control, by ConvertX on this thread (no timer to wait for)
// until Done, Aborted or Error. The source is opened first, to choose the format from its shape
// and to check the window against its length; a destination that exists is replaced only as the
// overwrite policy says. Ctrl-C, SIGTERM and SIGHUP cancel the run, and so does a reader of
// --events or of the output that goes away.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include <sonabrix/SourceSetup.h>
#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "FormatSelection.h"
#include "MetadataReport.h"
#include "OverwritePolicy.h"
#include "ProgressBar.h"
#include "RunReport.h"
#include "RunSignals.h"
#include "SourceEndReport.h"
#include "StandardStreams.h"
#include "TerminalChooser.h"
#include "TextEscape.h"
#include "TimeArgument.h"

namespace sonabrix::cli {
namespace {

// A usage error of the command line: printed, and exit status 2.
int Usage(const std::string& text) {
    std::fprintf(stderr, "sonabrix convert: %s\n", Escaped(text).c_str());
    return kExitUsage;
}

struct Window {
    double start = 0;
    double length = 0; // 0: to the end
};

std::optional<Window> ParseWindow(const ConvertOptions& o) {
    Window w;
    for (const auto& [option, text, value] :
         {std::tuple{"--start", o.start, &w.start}, std::tuple{"--length", o.length, &w.length}}) {
        if (!text) {
            continue;
        }
        const auto seconds = ParseSeconds(*text);
        if (!seconds) {
            Usage(std::string(option) + " takes seconds (90, 12.5) or minutes and seconds " +
                  "(1:30, 1:05.250), not " + QuotedTimeText(*text));
            return std::nullopt;
        }
        *value = *seconds;
    }
    if (o.length && w.length == 0) {
        Usage("--length 0 converts nothing: give a length, or no --length for all that follows");
        return std::nullopt;
    }
    return w;
}

bool EndsInWav(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return end == ".wav";
}

// A name for a new file, or of a regular one: not a device, a FIFO (which take whatever is
// written to them) or a folder (the run's own error says so).
bool NamesAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// What chose the format set on the control, for --verbose; nothing when none was.
std::optional<std::string> Choose(cSonabrix& control, const ConvertOptions& o,
                                  const AudioFormat& source) {
    if (!o.choose) {
        const FormatRequest request = o.Request();
        const auto chosen = ChooseFormat(control, request, source);
        return chosen ? std::optional(HowChosen(*chosen, request)) : std::nullopt;
    }
    TerminalChooser chooser;
    std::string tag;
    std::string format;
    control.SetFormatDialog(tag, format, static_cast<int32_t>(source.rate),
                            static_cast<int16_t>(source.channels), 16, 0,
                            "Choose the output format");
    if (chooser.cancelled()) {
        std::fprintf(stderr, "cancelled: no format chosen\n");
        return std::nullopt;
    }
    return "--choose";
}

// The exit status of a run that ended: as a shell reports a program ended by the signal.
int RunStatus(const CommandSink& sink) {
    // A write that a signal ended fails the run: the signal is still what ended it.
    if (CaughtSignal() != 0 && (sink.aborted || sink.failed || CaughtSignal() == SIGPIPE)) {
        return 128 + CaughtSignal();
    }
    if (sink.failed) {
        return kExitFailed;
    }
    if (sink.aborted) {
        return sink.outputLost ? 128 + SIGPIPE : kExitAborted;
    }
    return kExitOk;
}

// Standard output opened by the shell onto the source (1<>src.wav, >> src.wav): the control
// writes a temporary file and never sees it, so the file behind it is compared here.
bool OutputIsSource(const std::string& source) {
    struct stat out {};
    struct stat in {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(source.c_str(), &in) == 0 &&
           out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// Opens the source: a file by its name, standard input's pipe as a stream where the control can
// read it so, else as the file the pipe is made. Nothing when it cannot be opened (the error is
// printed).
std::optional<OpenedSource> OpenInput(cSonabrix& control, StandardInput* input, RunPaths& paths) {
    if (!input || !input->stream()) {
        return OpenSource(control, paths.source);
    }
    const int32_t opened = control.OpenStream(input->stream());
    if (opened == cSonabrix::kStreamNeedsFile) {
        if (!input->Keep()) {
            return std::nullopt;
        }
        paths.source = input->path();
        return OpenSource(control, paths.source);
    }
    if (opened != 0) {
        return std::nullopt;
    }
    input->Streamed();
    return FactsOf(control);
}

// What a run needs from the steps before it.
struct RunContext {
    cSonabrix& control;
    CommandSink& sink;
    const ConvertOptions& options;
    Window window;
    double sourceSeconds = 0;
    const StandardOutput* output; // none for a named destination
    std::string how;              // what chose the format
    StageTimes& times;
};

// Carries the run through the message loop with the signals caught, then hands standard output
// its file and says what was written.
int RunAndReport(const RunContext& c) {
    const ConvertOptions& o = c.options;
    cSonabrix& control = c.control;
    CommandSink& sink = c.sink;
    // A bar of a length nobody knows would tell nothing.
    const bool bar = !o.events && !o.quiet && c.sourceSeconds > 0 && ::isatty(STDERR_FILENO);
    std::optional<ProgressBar> progress;
    SignalScope signals;
    // The write a signal ended, or that found the reader gone, is no error to tell.
    sink.quietErrors = [] { return CaughtSignal() != 0; };
    sink.beforeFirstEvent = [&] {
        const auto formats = control.RunFormats();
        if (o.events && !formats.empty()) {
            sink.Line(FormatEvent(formats.back()));
        }
    };
    // A source cut while it was read is said as the run ends, before its last event.
    sink.beforeEnd = [&] {
        const SourceEnding ending = control.RunSourceEnding();
        if (!ending.cutShort) {
            return;
        }
        if (o.events) {
            sink.Line(CutShortEvent(ending, sink.paths.sourceShown));
        }
        std::fprintf(stderr, "warning: %s\n",
                     Escaped(CutShortText(ending, sink.paths.sourceShown)).c_str());
    };
    sink.onProgress = [&](int32_t percent) {
        if (CaughtSignal() != 0 || sink.outputLost) {
            control.Cancel();
        }
        if (bar) {
            if (!progress) {
                const double left = c.sourceSeconds - c.window.start;
                progress.emplace(c.window.length > 0 ? std::min(c.window.length, left) : left);
            }
            progress->Update(percent);
        }
    };
    std::error_code unknown;
    const bool existed =
        !c.output && std::filesystem::is_regular_file(sink.paths.destination, unknown);
    control.ConvertX();
    if (progress) {
        progress->Finish();
    }
    if (sink.aborted && !sink.failed && existed && !o.quiet) {
        const std::string partial = control.PartialOutput();
        std::fprintf(stderr, "cancelled: %s keeps what it held; %s\n",
                     Escaped(sink.paths.destinationShown).c_str(),
                     partial.empty() ? "--keep-partial keeps the part converted beside it"
                                     : ("the part converted is in " + Escaped(partial)).c_str());
    }
    // What of the source's metadata could not be carried, once the run has read it.
    if (!o.metadata.none && (sink.done || sink.aborted)) {
        PrintMetadataWarnings(control.Metadata());
    }
    const bool complete = (sink.done || sink.aborted) && !sink.failed;
    if (c.output && complete && !c.output->Deliver() && CaughtSignal() != SIGPIPE) {
        PrintError(ErrorNumberOf(ErrorKind::CantWrite), ErrorTextOf(ErrorKind::CantWrite) +
                                                            ": standard output (" +
                                                            std::strerror(errno) + ")");
        return kExitFailed;
    }
    const auto formats = control.RunFormats();
    if ((bar || o.verbose) && !o.quiet && sink.done && !formats.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(sink.paths.destination, ec);
        const std::string bytes = ec ? "" : ", " + std::to_string(size) + " bytes";
        std::fprintf(stderr, "%s: %s%s\n", Escaped(sink.paths.destinationShown).c_str(),
                     Escaped(FormatText(formats.back())).c_str(), bytes.c_str());
    }
    if (o.verbose && !o.quiet) {
        PrintMetadataNotes(control.Metadata());
        PrintVerbose(c.how, formats, c.times);
        if (const SourceEnding ending = control.RunSourceEnding(); ending.partialFrameBytes > 0) {
            std::fprintf(stderr, "note: %s\n", PartialFrameText(ending).c_str());
        }
    }
    return RunStatus(sink);
}

// The usage errors among the options; nothing when there is none.
std::optional<int> MisusedOptions(const ConvertOptions& o) {
    if (o.events && o.destination == "-") {
        return Usage("--events writes to standard output, and so does the destination \"-\"");
    }
    if (o.choose && o.source == "-") {
        return Usage("--choose reads its answers from standard input, which the source \"-\" "
                     "takes: name the source");
    }
    if (o.overwrite && o.noClobber) {
        return Usage("-y replaces the destination and -n never does: give one of them");
    }
    return std::nullopt;
}

} // namespace

int Convert(const ConvertOptions& o) {
    StageTimes times;
    times.Next("open");
    const auto window = ParseWindow(o);
    if (!window) {
        return kExitUsage;
    }
    if (const auto misused = MisusedOptions(o)) {
        return *misused;
    }
    std::unique_ptr<StandardInput> input;
    std::unique_ptr<StandardOutput> output;
    // While standard input is copied and until the run ends, a signal ends the program by its
    // exit status, with the copy removed.
    std::optional<SignalScope> staging;
    if (o.source == "-") {
        staging.emplace();
        if (!(input = StandardInput::Open())) {
            return CaughtSignal() != 0 ? 128 + CaughtSignal() : kExitFailed;
        }
    }
    if (o.destination == "-" && !(output = StandardOutput::Open())) {
        return kExitFailed;
    }
    CommandSink sink;
    sink.paths = {input ? input->path() : o.source, output ? output->path() : o.destination,
                  input ? "standard input" : o.source, output ? "standard output" : o.destination};
    if (output && OutputIsSource(sink.paths.source)) {
        constexpr ErrorKind kind = ErrorKind::DestinationIsSource;
        PrintError(ErrorNumberOf(kind), Explained(kind, ErrorTextOf(kind), sink.paths));
        return kExitFailed;
    }
    cSonabrix control;
    if (!ApplyContainerOptions(control, o.container, o.bitrate)) {
        return kExitFailed;
    }
    // A name of no container's extension writes WAV; said so, it is no slip of the name.
    if (!output && !o.raw && !o.container.container && !EndsInWav(o.destination) &&
        control.ContainerOf(o.destination) == "wav" && NamesAFile(o.destination)) {
        PrintError(1, o.destination + ": the output is a WAV file: give a name that ends in "
                                      ".wav, --container, or --raw to write the encoded data "
                                      "alone");
        return kExitFailed;
    }
    control.Advise(sink);
    control.Init();
    sink.jsonEvents = o.events;
    // A signal that ends the reading of a pipe is no error to tell.
    sink.quietErrors = [] { return CaughtSignal() != 0; };
    const auto opened = OpenInput(control, input.get(), sink.paths);
    if (!opened) {
        return CaughtSignal() != 0 ? 128 + CaughtSignal() : kExitFailed;
    }
    const auto& [shape, seconds] = *opened;
    // A stream of unknown length is the only source whose end nobody knows before the run.
    const bool streamed = input && input->stream();
    const bool lengthKnown = !streamed || control.SourceFrames() >= 0 || seconds > 0;
    if (o.start && lengthKnown && window->start >= seconds) {
        char lasts[64];
        std::snprintf(lasts, sizeof lasts, "%.3f", seconds);
        PrintError(1, "--start " + *o.start + " is at or past the end of " +
                          sink.paths.sourceShown + ", which lasts " + lasts +
                          " s; give an earlier start");
        return kExitFailed;
    }
    times.Next("choose");
    const auto how = Choose(control, o, shape);
    if (!how) {
        return kExitFailed;
    }
    if (!output &&
        !MayReplace(o.destination, o.destination, ReplacingPolicy(o.overwrite, o.noClobber))) {
        return kExitOk;
    }
    times.Next("convert");
    control.Dither(o.dither);
    control.SearchQuality(o.quality);
    if (!streamed) {
        control.SourceFile(sink.paths.source);
    }
    control.Destination(sink.paths.destination);
    control.ConvertWindow(window->start, window->length);
    control.WriteWAVHeader(!o.raw);
    if (o.keepPartial) {
        control.KeepCancelledOutput(true);
    }
    ApplyMetadataOptions(control, o.metadata);
    return RunAndReport({control, sink, o, *window, seconds, output.get(), *how, times});
}

} // namespace sonabrix::cli
