// The conversion run: source, converter and encoder joined for one file, block by block, with
// one yield to the message loop, the window and cancel tests and one Progress per block.
#include <chrono>
#include <cmath>
#include <limits>
#include <new>

#include "control/ControlImpl.h"
#include "control/RunWindow.h"
#include "control/WindowShaper.h"
#include "engine/cPCM.h"
#include "fileio/Destination.h"
#include "fileio/ForeignChunks.h"
#include "platform/Numeric.h"
#include "sources/cSoundInf.h"

namespace sonabrix {
namespace {

// Marks the control as running until released; a failure that unwinds releases it too.
class RunGuard {
public:
    explicit RunGuard(bool& running) : running_(running) { running_ = true; }
    ~RunGuard() { running_ = false; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    void Release() { running_ = false; }

private:
    bool& running_;
};

} // namespace

struct cSonabrix::Impl::Run {
    std::shared_ptr<cSoundSTRM> source;
    std::unique_ptr<cPCM> converter;
    std::shared_ptr<ContainerWriter> encoder; // only while its Init has succeeded
    std::vector<uint8_t> buffer;
    // The source's data go to the output unchanged: the kernel moves them file to file, block
    // by block as the PCM would have gone.
    bool stored = false;
    int64_t pcmBytes = 0; // handed to the encoder
    bool aborted = false;
    WriterStatus writeStatus = WriterStatus::Ok;
    WriterStatus finishStatus =
        WriterStatus::Ok; // the encoder's DeInit: its last writes and the replacement
    OutputFault fault = OutputFault::None;
    std::optional<RunWindow> window; // the exact window, when one is set
    // The PCM brought to the output's rate before the window cuts it, where the writer's
    // conversion would resample or dither it; the writer then takes it as shaped.
    std::unique_ptr<WindowShaper> shaper;
    std::optional<AudioFormat> shaped;
    // What the window cuts and the writer takes: the shaped PCM, else the converter's.
    const AudioFormat& Pcm() const { return shaper ? *shaped : converter->Output(); }
};

namespace {

void RaiseOutputError(const EventSinks& events, OutputFault fault) {
    events.Error(ErrorOfFault(fault));
}

// Each block of the data is one frame of whole samples, at the byte rate the rate gives: a
// second's bytes from the start are a whole number of frames.
bool SeeksToFrames(const AudioFormat& f) {
    return f.bits >= 8 && f.blockAlign != 0 && f.blockAlign == f.channels * ((f.bits + 7) / 8) &&
           uint64_t{f.byteRate} == uint64_t{f.rate} * f.blockAlign;
}

// Records of one format: the same fields, plain or extensible.
bool SameFormat(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // From the channels to the bits: the fixed fields but the tag word and cbSize.
    constexpr std::size_t kFieldsFrom = 2;
    constexpr std::size_t kFieldsTo = 16;
    return a.size() >= kWaveFormatSize && b.size() >= kWaveFormatSize &&
           EffectiveFormatTag(a) == EffectiveFormatTag(b) &&
           std::equal(a.begin() + kFieldsFrom, a.begin() + kFieldsTo, b.begin() + kFieldsFrom);
}

// Integer PCM or IEEE float, plain or extensible.
bool IsPcm(const AudioFormat& format) {
    constexpr uint16_t kPcm = 1;
    constexpr uint16_t kFloat = 3;
    return format.sampleTag == kPcm || format.sampleTag == kFloat;
}

// The converter's conversion and the writer's after it as one path, each format once: a
// stage that changes no field (a copy, a record made extensible) adds nothing to it.
std::vector<std::vector<uint8_t>> JoinedFormats(const std::vector<std::vector<uint8_t>>& first,
                                                const std::vector<std::vector<uint8_t>>& second) {
    std::vector<std::vector<uint8_t>> path;
    for (const auto* part : {&first, &second}) {
        for (const auto& record : *part) {
            if (!path.empty() && SameFormat(path.back(), record)) {
                path.back() = record; // the later one is nearer the file
            } else {
                path.push_back(record);
            }
        }
    }
    return path;
}

// The bytes of `pcm` the whole source makes, where its frames are known; a source rate past
// what the source's facts count is taken as unknown.
std::optional<uint64_t> ExpectedPcmBytes(cSoundSTRM& source, const AudioFormat& pcm) {
    const int64_t frames = source.info().Frames();
    const uint32_t rate = source.Format().rate;
    if (frames < 0 || rate == 0 || rate > uint32_t{std::numeric_limits<int32_t>::max()}) {
        return std::nullopt;
    }
    const uint64_t scaled = SaturatingMul(static_cast<uint64_t>(frames), pcm.rate) / rate;
    return SaturatingMul(scaled + 1, pcm.blockAlign);
}

// A conversion that could not be opened, with the codec library that it could not load when
// that was why.
void RaiseUnopened(const EventSinks& events, ErrorKind error, const std::string& missing) {
    ErrorEvent e = ErrorOf(error);
    if (!missing.empty()) {
        e.text += ": " + missing;
    }
    events.Error(e.kind, e.number, e.text);
}

} // namespace

int32_t cSonabrix::Impl::ConvertX() {
    RefuseDuringRun();
    RunGuard guard(Running);
    CancelRequested = false;
    RunEnding = {};
    if (SourceFile.empty() && !Stream) {
        guard.Release();
        Events.Error(ErrorKind::EmptySourceName);
        return 1;
    }
    if (const OutputFault refused = CheckDestination(Destination, Stream ? "" : SourceFile);
        refused != OutputFault::None) {
        guard.Release();
        RaiseOutputError(Events, refused);
        return 6;
    }
    const bool fromFile = !Stream;
    // A stream is read once, by this run, and only from where its data begin.
    if (const auto stream = std::move(Stream)) {
        if (CurrentSource != stream || !stream->AtDataStart()) {
            guard.Release();
            Events.Error(ErrorKind::CantOpenSource);
            return 2;
        }
    } else if (OpenSourceFile(SourceFile) != 0) {
        guard.Release();
        Events.Error(ErrorKind::CantOpenSource);
        return 2;
    }
    Run run;
    run.source = CurrentSource;
    const StreamSettings settings{.dither = Dither, .quality = Quality};
    try {
        run.converter = std::make_unique<cPCM>();
        // Float sources stay float, for a float output that holds them bit for bit.
        run.converter->SetKeepFloat(true);
        run.converter->SetStreamSettings(settings);
        if (!run.converter->InitConversion(run.source, this, false)) {
            guard.Release();
            RaiseUnopened(Events, ErrorKind::CantInitConversion, run.converter->MissingLibrary());
            return 5;
        }
        // The whole-second start first: the positions of the metadata count from it.
        if (!Window && ConvertStartFromSec > 0 &&
            run.source->info().Duration() / 1000.0 > ConvertStartFromSec) {
            run.source->SeekTo(ConvertStartFromSec, 1);
        }
        const std::shared_ptr<ContainerWriter> writer = RunWriter();
        ContainerWriter& encoder = *writer;
        int32_t blockSize = 0;
        bool keepsFile = false;
        std::vector<std::vector<uint8_t>> foreignRiff;
        const auto startEncoder = [&](const AudioFormat& pcm) {
            TheEncoder().WriteWAVHeader(WriteHeader);
            encoder.Prepare({.pcm = pcm,
                             .expectedPcmBytes = ExpectedPcmBytes(*run.source, pcm),
                             .metadata = NextRunMetadata(*run.source),
                             .foreignRiff = keepsFile ? std::move(foreignRiff)
                                                      : std::vector<std::vector<uint8_t>>{},
                             .settings = WriterSettings,
                             .stream = settings});
            return encoder.Init(Destination, pcm, blockSize) == WriterStatus::Ok && blockSize > 0;
        };
        // Other containers than WAV hold the PCM itself: the one chosen, else the source's.
        if (writer != Encoder && OutputFormatChosen) {
            const AudioFormat chosen = AudioFormat::FromRecord(TheEncoder().FormatRecord());
            if (!IsPcm(chosen)) {
                guard.Release();
                RaiseUnopened(Events, ErrorKind::CantInitFormats,
                              "a ." + encoder.Extension() +
                                  " file holds PCM, not the format chosen; WAV holds the codecs' "
                                  "formats (--container wav)");
                return 6;
            }
            if (!SameFormat(chosen.Record(), run.converter->Output().Record())) {
                run.shaper = WindowShaper::Open(run.converter->Output(), chosen, settings);
                if (!run.shaper) {
                    guard.Release();
                    Events.Error(ErrorKind::CantInitConversion);
                    return 5;
                }
                run.shaped = chosen;
            }
        }
        // The source file's own bytes go along where the output holds them and its samples
        // whole and as they are, so that the file can be made again from the output.
        const bool whole = Window ? Window->start == 0 && Window->length == 0
                                  : ConvertStartFromSec == 0 && ConvertLengthSec == 0;
        keepsFile = writer != Encoder && fromFile && !run.shaper && whole && KeepMetadata &&
                    InfoFields.empty() && run.source->Format().sampleTag == 1 &&
                    SameFormat(run.source->WFXPointer(), run.converter->Output().Record());
        if (keepsFile) {
            auto parts = ReadForeignChunks(SourceFile);
            keepsFile = parts.has_value();
            foreignRiff = parts ? std::move(*parts) : foreignRiff;
        }
        bool started = startEncoder(run.Pcm());
        if (started && Window && run.shaper) {
            OpenWindow(run);
        } else if (started && Window) {
            // What the writer would resample or dither is shaped before the cut instead.
            run.shaped =
                WindowShaper::ShapeFor(run.converter->Output(), encoder.StreamFormats(), Dither);
            if (run.shaped &&
                (run.shaper = WindowShaper::Open(run.converter->Output(), *run.shaped, settings))) {
                encoder.Discard();
                started = startEncoder(*run.shaped);
            }
            OpenWindow(run);
        }
        if (!started) {
            guard.Release();
            if (encoder.Fault() == OutputFault::None) {
                RaiseUnopened(Events, ErrorKind::CantInitFormats, encoder.InitFailure());
            } else {
                RaiseOutputError(Events, encoder.Fault());
            }
            return 6;
        }
        run.encoder = writer;
        RunRecords = JoinedFormats(
            run.shaper ? JoinedFormats(run.converter->StreamFormats(), run.shaper->Formats())
                       : run.converter->StreamFormats(),
            encoder.StreamFormats());
        // The data moves in the kernel where nothing of it changes and no window cuts it.
        run.stored = !run.window && !run.shaper && run.converter->PassesStored() &&
                     encoder.CopiesUnchanged(run.converter->Output());
        run.buffer.resize(static_cast<std::size_t>(std::max(blockSize, 0)));
        RunBlocks(run);
    } catch (const AutomationError& e) {
        EndRun(run, false);
        guard.Release();
        Events.Error(e.kind(), e.number(), e.description());
        return 0;
    } catch (const std::bad_alloc&) {
        EndRun(run, false);
        guard.Release();
        Events.Error(ErrorKind::OutOfMemory);
        return 0;
    }
    // Data that gave the codec bytes but no audio is an error, not an empty file in the
    // destination's place; an empty data chunk gives no bytes.
    const bool noAudio = run.writeStatus == WriterStatus::Ok && !run.aborted && run.pcmBytes == 0 &&
                         run.converter->SourceBytes() > 0;
    bool keep = run.writeStatus == WriterStatus::Ok && !noAudio;
    bool beside = false;
    // A cancelled run never takes the place of a file that was there.
    if (run.aborted && keep) {
        const bool existed = run.encoder && run.encoder->ReplacesAFile();
        keep = KeepCancelledOutput.value_or(!existed);
        beside = existed;
    }
    EndRun(run, keep, beside);
    guard.Release();
    // Output lost while the file was completed fails the run as a failed Encode would.
    if (run.writeStatus == WriterStatus::Ok) {
        run.writeStatus = run.finishStatus;
    }
    if (noAudio) {
        Events.Error(ErrorKind::NoAudio);
    } else if (run.writeStatus != WriterStatus::Ok && run.fault != OutputFault::None) {
        RaiseOutputError(Events, run.fault);
    } else if (run.writeStatus != WriterStatus::Ok) {
        // The writer's own status is the number, as hosts have always seen it.
        Events.Error(ErrorKind::CantWrite, Number(run.writeStatus),
                     ErrorOf(ErrorKind::CantWrite).text);
    } else if (run.aborted) {
        Events.Aborted();
    } else {
        Events.Progress(100);
        Events.Done();
    }
    return 0;
}

void cSonabrix::Impl::OpenWindow(Run& run) const {
    // The window counts the frames of the PCM it cuts.
    const AudioFormat& pcm = run.Pcm();
    const auto perSecond = static_cast<int64_t>(pcm.rate);
    const double rate = pcm.rate;
    // Seconds past what a frame count holds are past any source's end.
    const auto frames = [rate](double seconds) {
        const double f = std::round(seconds * rate);
        return f < 0x1p63 ? static_cast<int64_t>(f) : std::numeric_limits<int64_t>::max();
    };
    const int64_t start = frames(Window->start);
    const int64_t length = frames(Window->length);
    if (start == 0 && length == 0) {
        return; // the whole source: nothing to cut
    }
    // Sources of other blocks decode from their start: the only way to their exact frame. A
    // shaper starts a second before the window, time for the resampler to run as in the whole
    // run; one that dithers starts where the whole run does, for the same noise.
    const int64_t lead = run.shaper ? perSecond : 0;
    const bool seeks = !(run.shaper && Dither) && SeeksToFrames(run.source->Format());
    int64_t reached = 0;
    if (perSecond > 0 && seeks && start - lead >= perSecond) {
        const auto seconds = SaturateCast<int32_t>(
            std::min<int64_t>((start - lead) / perSecond, run.source->info().Duration() / 1000));
        if (run.source->SeekTo(seconds, 1) == SourceStatus::Ok) {
            reached = int64_t{seconds} * perSecond;
        }
    }
    run.window.emplace(start - reached, length, pcm.blockAlign);
}

bool cSonabrix::Impl::PassBlock(Run& run) {
    if (run.stored) {
        const FileRange stored = run.converter->NextStored(run.buffer.size());
        run.pcmBytes += stored.bytes;
        const bool end = run.converter->EndOfStream();
        if (!end || stored.bytes > 0) {
            run.writeStatus = run.encoder->EncodeStored(stored);
        }
        return !end && run.writeStatus == WriterStatus::Ok;
    }
    // Mostly lent from the converter's block: one copy fewer on the way to the encoder.
    auto block = run.converter->NextSamples(run.buffer);
    run.pcmBytes += static_cast<int64_t>(block.size());
    const bool ended = run.converter->EndOfStream();
    if (run.shaper) {
        block = run.shaper->Shape(block, ended);
    }
    if (run.window) {
        block = run.window->Take(block);
    }
    if (!block.empty()) {
        run.writeStatus = static_cast<IEncoder&>(*run.encoder).Encode(block);
    }
    return !ended && !(run.window && run.window->Passed()) && run.writeStatus == WriterStatus::Ok;
}

void cSonabrix::Impl::RunBlocks(Run& run) {
    for (;;) {
        Loop.DoEvents();
        if (!PassBlock(run)) {
            // A stream whose read failed, as a signal makes it fail, gave less than it holds.
            if (run.source->Ending().readFailed) {
                run.aborted = true;
                return;
            }
            // A run the window's end stops reports its end as the whole-second window does:
            // Progress 100 here and again before Done.
            if (run.window && run.window->Passed() && run.writeStatus == WriterStatus::Ok) {
                Events.Progress(100);
            }
            return;
        }
        if (!Window && ConvertLengthSec > 0 &&
            static_cast<double>(ConvertStartFromSec) + ConvertLengthSec <
                run.source->info().position() / 1000.0) {
            Events.Progress(100);
            return;
        }
        if (CancelRequested) {
            CancelRequested = false;
            run.aborted = true;
            return;
        }
        Events.Progress(std::min(Progress(run), 100));
    }
}

int32_t cSonabrix::Impl::Progress(const Run& run) const {
    if (run.window) {
        if (const auto percent = run.window->Percent()) {
            return *percent;
        }
    }
    const cSoundInf& info = run.source->info();
    const double position = info.position();
    if (!Window && ConvertLengthSec > 0) {
        return RoundToInt32((position / 1000.0 - ConvertStartFromSec) / ConvertLengthSec * 100.0);
    }
    // Of a length nobody knows (a stream's) nothing can be said until its end.
    if (info.Duration() <= 0) {
        return 0;
    }
    return RoundToInt32(position / info.Duration() * 100.0);
}

void cSonabrix::Impl::EndRun(Run& run, bool keepOutput, bool beside) {
    PartialOutput.clear();
    // The encoder first: a stored copy's last batch still reads the source's file.
    if (run.encoder && keepOutput) {
        run.encoder->PlaceBeside(beside);
        run.finishStatus = static_cast<IEncoder&>(*run.encoder).DeInit();
        if (beside && run.finishStatus == WriterStatus::Ok) {
            PartialOutput = run.encoder->PlacedAt();
        }
    } else if (run.encoder) {
        run.encoder->Discard();
    }
    if (run.source) {
        RunEnding = run.source->Ending();
        run.source->CloseSource();
    }
    if (run.converter) {
        run.converter->CloseConverter();
    }
    if (run.encoder) {
        run.fault = run.encoder->Fault();
    }
    run.encoder.reset();
    run.converter.reset();
    if (run.source) {
        run.source->SeekTo(0, 0);
    }
}

void cSonabrix::Impl::Convert() {
    if (Timer1 == 0) {
        Timer1 = Loop.SetTimer(std::chrono::milliseconds(1), [this] { Tick(); });
    }
}

void cSonabrix::Impl::Tick() {
    // A tick during a run waits: the timer stays armed until the run has ended.
    if (Running) {
        return;
    }
    Loop.KillTimer(Timer1);
    Timer1 = 0;
    ConvertX();
}

} // namespace sonabrix
