// The conversion run: source, converter and encoder joined for one file, block by block, with
// one yield to the message loop, the window and cancel tests and one Progress per block.
#include <chrono>
#include <new>

#include "codecs/pcm/Dither.h"
#include "control/ControlImpl.h"
#include "engine/cPCM.h"
#include "fileio/Destination.h"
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
    std::shared_ptr<EncWAV> encoder; // only while its Init has succeeded
    std::vector<uint8_t> buffer;
    int64_t pcmBytes = 0; // handed to the encoder
    bool aborted = false;
    WriterStatus writeStatus = WriterStatus::Ok;
    WriterStatus finishStatus =
        WriterStatus::Ok; // the encoder's DeInit: its last writes and the replacement
    OutputFault fault = OutputFault::None;
};

namespace {

void RaiseOutputError(const EventSinks& events, OutputFault fault) {
    events.Error(ErrorOfFault(fault));
}

} // namespace

int32_t cSonabrix::Impl::ConvertX() {
    RefuseDuringRun();
    RunGuard guard(Running);
    CancelRequested = false;
    if (SourceFile.empty()) {
        guard.Release();
        Events.Error(ControlError::EmptySourceName);
        return 1;
    }
    if (const OutputFault refused = CheckDestination(Destination, SourceFile);
        refused != OutputFault::None) {
        guard.Release();
        RaiseOutputError(Events, refused);
        return 6;
    }
    if (OpenSourceFile(SourceFile) != 0) {
        guard.Release();
        Events.Error(ControlError::CantOpenSource);
        return 2;
    }
    Run run;
    run.source = CurrentSource;
    try {
        run.converter = std::make_unique<cPCM>();
        // Float sources stay float, for a float output that holds them bit for bit.
        run.converter->SetKeepFloat(true);
        SetPcmDither(Dither);
        if (!run.converter->InitConversion(run.source, this, false)) {
            guard.Release();
            Events.Error(ControlError::CantInitConversion);
            return 5;
        }
        // The window's start first: the positions of the metadata count from it.
        if (ConvertStartFromSec > 0 &&
            run.source->info().Duration() / 1000.0 > ConvertStartFromSec) {
            run.source->SeekTo(ConvertStartFromSec, 1);
        }
        EncWAV& encoder = TheEncoder();
        encoder.WriteWAVHeader(WriteHeader);
        encoder.Metadata(NextRunMetadata(*run.source));
        encoder.SourceRecord(run.converter->OutputRecord());
        int32_t blockSize = 0;
        if (static_cast<IEncoder&>(encoder).Init(
                Destination, run.converter->OutputSamplerate(), run.converter->OutputChannels(),
                run.converter->OutputBitsPerSample(), blockSize) != WriterStatus::Ok ||
            blockSize <= 0) {
            guard.Release();
            RaiseOutputError(Events, encoder.Fault() == OutputFault::None
                                         ? OutputFault::CreateFailed
                                         : encoder.Fault());
            return 6;
        }
        run.encoder = Encoder;
        run.buffer.resize(static_cast<std::size_t>(std::max(blockSize, 0)));
        RunBlocks(run);
    } catch (const AutomationError& e) {
        EndRun(run, false);
        guard.Release();
        Events.Error(e.number(), e.description());
        return 0;
    } catch (const std::bad_alloc&) {
        EndRun(run, false);
        guard.Release();
        Events.Error(ControlError::OutOfMemory);
        return 0;
    }
    // Data that gave the codec bytes but no audio is an error, not an empty file in the
    // destination's place; an empty data chunk gives no bytes.
    const bool noAudio = run.writeStatus == WriterStatus::Ok && !run.aborted && run.pcmBytes == 0 &&
                         run.converter->SourceBytes() > 0;
    EndRun(run, run.writeStatus == WriterStatus::Ok && !noAudio &&
                    (!run.aborted || KeepCancelledOutput));
    guard.Release();
    // Output lost while the file was completed fails the run as a failed Encode would.
    if (run.writeStatus == WriterStatus::Ok) {
        run.writeStatus = run.finishStatus;
    }
    if (noAudio) {
        Events.Error(ControlError::NoAudio);
    } else if (run.writeStatus != WriterStatus::Ok && run.fault != OutputFault::None) {
        RaiseOutputError(Events, run.fault);
    } else if (run.writeStatus != WriterStatus::Ok) {
        // The writer's own status is the number, as hosts have always seen it.
        Events.Error(Number(run.writeStatus), ErrorOf(ControlError::CantWrite).text);
    } else if (run.aborted) {
        Events.Aborted();
    } else {
        Events.Progress(100);
        Events.Done();
    }
    return 0;
}

void cSonabrix::Impl::RunBlocks(Run& run) {
    IEncoder& encoder = *run.encoder;
    for (;;) {
        Loop.DoEvents();
        // Mostly lent from the converter's block: one copy fewer on the way to the encoder.
        const auto block = run.converter->NextSamples(run.buffer);
        run.pcmBytes += static_cast<int64_t>(block.size());
        if (run.converter->EndOfStream()) {
            if (!block.empty()) {
                run.writeStatus = encoder.Encode(block);
            }
            return;
        }
        if ((run.writeStatus = encoder.Encode(block)) != WriterStatus::Ok) {
            return;
        }
        if (ConvertLengthSec > 0 && static_cast<double>(ConvertStartFromSec) + ConvertLengthSec <
                                        run.source->info().position() / 1000.0) {
            Events.Progress(100);
            return;
        }
        if (CancelRequested) {
            CancelRequested = false;
            run.aborted = true;
            return;
        }
        Events.Progress(std::min(Progress(run.source->info()), 100));
    }
}

int32_t cSonabrix::Impl::Progress(const cSoundInf& info) const {
    const double position = info.position();
    if (ConvertLengthSec > 0) {
        return RoundToInt32((position / 1000.0 - ConvertStartFromSec) / ConvertLengthSec * 100.0);
    }
    return RoundToInt32(position / info.Duration() * 100.0);
}

void cSonabrix::Impl::EndRun(Run& run, bool keepOutput) {
    if (run.source) {
        run.source->CloseSource();
    }
    if (run.converter) {
        run.converter->CloseConverter();
    }
    if (run.encoder && keepOutput) {
        run.finishStatus = static_cast<IEncoder&>(*run.encoder).DeInit();
    } else if (run.encoder) {
        run.encoder->Discard();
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
