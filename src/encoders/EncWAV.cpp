#include "encoders/EncWAV.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "encoders/MetadataChunks.h"
#include "encoders/WavHeader.h"
#include "fileio/PcmFormat.h"
#include "platform/Numeric.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr int32_t kChunkBytes = 8000;
// What a signed 64-bit file offset reaches, less room for one more conversion's output, so the
// sum Take compares never overflows. The header's 64-bit sizes hold any of it.
constexpr int64_t kMaxFileBytes =
    std::numeric_limits<int64_t>::max() - std::numeric_limits<uint32_t>::max();
// The longest file whose RIFF size fits 32 bits without reading as unknown.
constexpr int64_t kMaxRiffFileBytes = int64_t{kUnknownWavSize} - 1 + 8;
// Outputs up to half of what the plain header holds get it; the rest reserve room for RF64.
constexpr uint64_t kPlainHeaderBytes = uint64_t{1} << 31;
constexpr uint64_t kPlainHeaderFrames = uint64_t{1} << 31;

} // namespace

EncWAV::EncWAV() : FormatBuffer(131072) {
    const PcmFormatBytes pcm = MakePCMFormat(44100, 2, 16);
    SetFormat(std::span(pcm).first(kWaveFormatSize), "44.1 kHz 16 Bit Stereo", "PCM");
}

// A run never ended leaves nothing behind.
EncWAV::~EncWAV() {
    Discard();
}

WriterStatus EncWAV::Init(const std::string& dstFilename, int32_t srcSampleRate,
                          int16_t srcChannels, int16_t srcBitsPerSample, int32_t& cbPCMData) {
    const PcmFormatBytes pcm = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
    return Init(dstFilename, AudioFormat::FromRecord(std::span(pcm).first(kWaveFormatSize)),
                cbPCMData);
}

WriterStatus EncWAV::Init(const std::string& dstFilename, const AudioFormat& pcm,
                          int32_t& cbPCMData) {
    DeInit();
    Fault_ = OutputFault::None;
    RunMeta = std::exchange(NextMetadata_, {});
    const std::optional<uint64_t> expectedInput = std::exchange(NextInputBytes, std::nullopt);
    const std::vector<uint8_t> source = pcm.Record();
    // A record shorter than the fixed part still goes to the codec with all 18 bytes.
    const std::size_t destinationBytes = std::min(
        FormatBuffer.size(), std::max(FormatRecord().size(), std::size_t{kWaveFormatSize}));
    // A layout kept keeps the source's speaker positions, not the format's standard ones.
    const auto format = FormatBuffer.span().first(destinationBytes);
    std::vector<uint8_t> destination(format.begin(), format.end());
    CopyChannelMask(source, destination);
    auto [stream, missing] = AcmStream::Open(source, destination, Settings_);
    Missing_ = std::move(missing);
    if (!stream) {
        return WriterStatus::NoConversion;
    }
    const auto bound = stream->DestinationBound(InputBlockSize);
    if (!bound) {
        return WriterStatus::NoConversion;
    }
    OutputBlockSize = *bound;
    try {
        Carried = ByteQueue(InputBlockSize);
        // The batch waiting to be written, then the room the codec always gets behind it.
        OutputBlock = ZeroedBuffer(std::size_t{WriteBlockSize} + OutputBlockSize);
    } catch (const std::bad_alloc&) {
        ReleaseRun();
        return WriterStatus::NoConversion;
    }
    cbPCMData = kChunkBytes;
    Fault_ = Output.Open(dstFilename);
    if (Fault_ != OutputFault::None) {
        ReleaseRun();
        return WriterStatus::NotCreated;
    }
    Stream = std::move(stream);

    const auto record = FormatRecord();
    RunRecord.assign(record.begin(), record.end());
    CopyChannelMask(source, RunRecord);
    RunFormat = AudioFormat::FromRecord(RunRecord);
    RunWritesHeader = WriteWAVHeader_;
    InputFrameBytes = pcm.blockAlign;
    InputRate = pcm.rate;
    InputBytes = 0;
    RunFact = EffectiveFormatTag(RunRecord) != WAVE_FORMAT_PCM;
    RunChunks = MetadataChunks(RunMeta.metadata, MetadataMap(std::nullopt), RunFormat);
    RunSizesChunk = MayGrowLarge(expectedInput);
    RunMaxFileBytes = RunWritesHeader && !RunSizesChunk ? kMaxRiffFileBytes : kMaxFileBytes;
    HeaderBytes = RunWritesHeader ? static_cast<int64_t>(WavHeaderSize(RunLayout(RunChunks))) : 0;
    if (RunWritesHeader) {
        // Sizes not known yet, as streams write them: what a cut-off run leaves still opens.
        const auto header = StreamWavHeader(RunLayout(RunChunks));
        if (FileWrite(Output.file(), header) != HeaderBytes) {
            WriteFailed = true;
            FileFailed(OutputFault::WriteFailed);
        }
    }
    BytesProcessed_ = 0;
    return WriterStatus::Ok;
}

WriterStatus EncWAV::Encode(std::span<const uint8_t> pcm) {
    if (WriteFailed) {
        return WriterStatus::WriteFailed;
    }
    if (pcm.size() > InputBlockSize - Carried.Size()) {
        return WriterStatus::ChunkTooLarge;
    }
    if (!Running()) {
        return RefusedStatus();
    }
    InputBytes += pcm.size();
    const auto sourceBytes = static_cast<uint32_t>(Carried.Size() + pcm.size());
    if (!MakeRoom(OutputBound(sourceBytes))) {
        return WriterStatus::WriteFailed;
    }
    return Take(Convert(pcm, {})) ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

bool EncWAV::CopiesUnchanged(const AudioFormat& pcm) const {
    if (!Running() || !Carried.Empty() || BatchBytes != 0 || RunRecord.size() < kWaveFormatSize) {
        return false;
    }
    const AudioFormat& out = RunFormat;
    return pcm.tag == WAVE_FORMAT_PCM && out.tag == WAVE_FORMAT_PCM &&
           pcm.channels == out.channels && pcm.rate == out.rate && pcm.byteRate == out.byteRate &&
           pcm.blockAlign == out.blockAlign && pcm.bits == out.bits;
}

WriterStatus EncWAV::EncodeStored(const FileRange& range) {
    if (WriteFailed) {
        return WriterStatus::WriteFailed;
    }
    if (!Running()) {
        return RefusedStatus();
    }
    if (range.file == nullptr || range.bytes <= 0) {
        return WriterStatus::Ok;
    }
    const int64_t data = DataBytes + PendingCopy.bytes + range.bytes;
    const int64_t pad = RunWritesHeader ? data % 2 : 0;
    if (HeaderBytes + data + pad > RunMaxFileBytes) {
        WriteFailed = true;
        Fault_ = OutputFault::TooLarge;
        return WriterStatus::WriteFailed;
    }
    const bool follows =
        PendingCopy.file == range.file && PendingCopy.offset + PendingCopy.bytes == range.offset;
    if (PendingCopy.bytes > 0 && !follows && !CopyPending()) {
        return WriterStatus::WriteFailed;
    }
    if (PendingCopy.bytes == 0) {
        PendingCopy = range;
    } else {
        PendingCopy.bytes += range.bytes;
    }
    BytesProcessed_ += static_cast<double>(range.bytes);
    // The first stretch goes at once, as Take sends a headerless file's first output: a
    // destination that takes nothing fails on the first block, and a source cut right after
    // the run started still leaves what its first block held.
    const bool now = DataBytes == 0 || PendingCopy.bytes >= kCopyBatch;
    return !now || CopyPending() ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

bool EncWAV::CopyPending() {
    if (PendingCopy.bytes == 0) {
        return true;
    }
    const auto moved =
        FileCopyFrom(Output.file(), *PendingCopy.file, PendingCopy.offset, PendingCopy.bytes);
    DataBytes += moved.copied;
    const int64_t notMoved = PendingCopy.bytes - moved.copied;
    PendingCopy = {};
    if (moved.failed) {
        WriteFailed = true;
        FileFailed(OutputFault::WriteFailed);
        BytesProcessed_ = static_cast<double>(DataBytes);
        return false;
    }
    BytesProcessed_ -= static_cast<double>(notMoved);
    return true;
}

WriterStatus EncWAV::DeInit() {
    if (!Running()) {
        return WriterStatus::Ok;
    }
    // After a refusal at the size limit the batch still holds what was taken before it.
    const bool drained = !WriteFailed && CopyPending() && Drain();
    const bool written = drained && WriteBatch();
    const bool finished = written && (!RunWritesHeader || FinishHeader());
    if (finished) {
        Fault_ = std::exchange(PlaceBeside_, false) ? Output.CommitBeside() : Output.Commit();
    } else if (Fault_ == OutputFault::None) {
        Fault_ = OutputFault::WriteFailed;
    }
    ReleaseRun();
    return Fault_ == OutputFault::None ? WriterStatus::Ok : WriterStatus::WriteFailed;
}

std::vector<std::vector<uint8_t>> EncWAV::StreamFormats() const {
    if (!Running()) {
        return {};
    }
    auto formats = Stream->Formats();
    // The stream's destination holds what the file's header says.
    if (!formats.empty()) {
        formats.back() = RunRecord;
    }
    return formats;
}

void EncWAV::Prepare(WriterRun run) {
    SetStreamSettings(run.stream);
    Metadata(std::move(run.metadata));
    ExpectedInput(run.expectedPcmBytes);
}

void EncWAV::Discard() {
    if (!Running()) {
        return;
    }
    ReleaseRun();
}

void EncWAV::FileFailed(OutputFault otherwise) {
    Fault_ = OutputFaultOf(FileLastFault(Output.file()), otherwise);
}

uint32_t EncWAV::Convert(std::span<const uint8_t> chunk, StreamStep step) {
    // With nothing carried the codec reads the chunk where it is.
    const bool inPlace = Carried.Empty();
    if (!inPlace) {
        // At the front of the storage: the pages a run touches stay those of one chunk.
        Carried.Space();
        Carried.Write(chunk);
    }
    const auto source = inPlace ? chunk : Carried.Front();
    // Behind the batch; MakeRoom keeps the batch within WriteBlockSize, so the codec always has
    // the whole OutputBlockSize.
    const Transfer t =
        Stream->Convert(source, OutputBlock.span().subspan(BatchBytes, OutputBlockSize), step);
    LastConsumed = t.consumed;
    // What the codec left is converted first next time.
    if (inPlace) {
        Carried.Write(chunk.subspan(t.consumed));
    } else {
        Carried.Consume(t.consumed);
    }
    return static_cast<uint32_t>(t.produced);
}

uint32_t EncWAV::OutputBound(uint32_t sourceBytes) const {
    const auto bound = sourceBytes == 0 ? std::nullopt : Stream->DestinationBound(sourceBytes);
    return bound ? std::min(*bound, OutputBlockSize) : OutputBlockSize;
}

bool EncWAV::MakeRoom(uint32_t outputBytes) {
    if (BatchBytes == 0 || int64_t{BatchBytes} + outputBytes <= int64_t{WriteBlockSize}) {
        return true;
    }
    return WriteBatch();
}

bool EncWAV::Take(uint32_t produced) {
    if (produced == 0) {
        return true;
    }
    const int64_t data = DataBytes + BatchBytes + produced;
    const int64_t pad = RunWritesHeader ? data % 2 : 0;
    if (HeaderBytes + data + pad > RunMaxFileBytes) {
        WriteFailed = true;
        Fault_ = OutputFault::TooLarge;
        return false;
    }
    BatchBytes += produced;
    BytesProcessed_ += produced;
    // Without a header nothing has probed the destination yet: the first output goes at once,
    // so a file that takes nothing fails on the first call.
    return HeaderBytes + DataBytes > 0 || WriteBatch();
}

bool EncWAV::WriteBatch() {
    if (BatchBytes == 0) {
        return true;
    }
    const int32_t written = FileWrite(Output.file(), OutputBlock.span().first(BatchBytes));
    if (written > 0) {
        DataBytes += written;
    }
    const bool complete = written == static_cast<int64_t>(BatchBytes);
    BatchBytes = 0;
    if (!complete) {
        // Output that never reached the file was not taken after all.
        WriteFailed = true;
        FileFailed(OutputFault::WriteFailed);
        BytesProcessed_ = static_cast<double>(DataBytes);
    }
    return complete;
}

bool EncWAV::Drain() {
    // The carried tail first, flagged as the end, then until the codec has nothing left.
    for (;;) {
        if (!MakeRoom(0)) {
            return false;
        }
        const std::size_t carried = Carried.Size();
        const uint32_t produced = Convert({}, {.end = true});
        if (produced == 0 && Carried.Size() == carried) {
            return true;
        }
        if (!Take(produced)) {
            return false;
        }
    }
}

bool EncWAV::FinishHeader() {
    FileRef& file = Output.file();
    const uint8_t pad = 0;
    if (DataBytes % 2 == 1 && FileWrite(file, std::span(&pad, 1)) != 1) {
        FileFailed(OutputFault::WriteFailed);
        return false;
    }
    // Asks nothing of the position the data reached, which may lie past what a position holds.
    if (FileSeek(file, 0, platform::FILE_BEGIN) != 0) {
        if (Output.InPlace()) {
            return true;
        }
        FileFailed(OutputFault::WriteFailed);
        return false;
    }
    const uint64_t frames = OutputFrames();
    // The positions of the complete output: what lies past its end goes, and the room it took
    // is left to a JUNK chunk. Dropping only ever shortens the chunks, each time by 12 bytes or
    // more; the chunks Init wrote stay where that would not hold.
    std::vector<uint8_t> chunks = MetadataChunks(RunMeta.metadata, MetadataMap(frames), RunFormat);
    const std::size_t room = RunChunks.size() - std::min(RunChunks.size(), chunks.size());
    if (chunks.size() > RunChunks.size() || (room > 0 && room < 8)) {
        chunks = RunChunks;
    } else if (room > 0) {
        const auto filler = FillerChunk(room);
        chunks.insert(chunks.end(), filler.begin(), filler.end());
    }
    const auto header =
        WavHeader(RunLayout(chunks), static_cast<uint64_t>(DataBytes), true, frames);
    if (header.empty()) {
        // More frames than the plain header counts, which the input's length did not foretell.
        Fault_ = OutputFault::TooLarge;
        return false;
    }
    if (FileWrite(file, header) != static_cast<int32_t>(header.size())) {
        FileFailed(OutputFault::WriteFailed);
        return false;
    }
    return true;
}

uint64_t EncWAV::OutputFrames() const {
    if (FramesPerBlock(RunRecord) == 1u) {
        return static_cast<uint64_t>(DataBytes) / RunFormat.blockAlign;
    }
    return AtOutputRate(InputFrameBytes == 0 ? 0 : InputBytes / InputFrameBytes);
}

uint64_t EncWAV::AtOutputRate(uint64_t inputFrames) const {
    return PositionMap{0, InputRate, RunFormat.rate, std::nullopt}.Scale(inputFrames);
}

WavLayout EncWAV::RunLayout(std::span<const uint8_t> chunks) const {
    return {RunRecord, RunFact, chunks, RunSizesChunk};
}

bool EncWAV::MayGrowLarge(std::optional<uint64_t> pcmBytes) const {
    if (!pcmBytes || InputFrameBytes == 0) {
        return true;
    }
    // The codec's bound for a whole input block, scaled to the input: never less than it gives.
    const uint64_t bytes = SaturatingMul(*pcmBytes / InputBlockSize + 1, OutputBlockSize);
    const uint64_t frames = AtOutputRate(*pcmBytes / InputFrameBytes + 1);
    return SaturatingAdd(bytes, RunChunks.size()) >= kPlainHeaderBytes ||
           frames >= kPlainHeaderFrames;
}

PositionMap EncWAV::MetadataMap(std::optional<uint64_t> outputFrames) const {
    return {RunMeta.startFrame, RunMeta.sourceRate, RunFormat.rate, outputFrames};
}

void EncWAV::ReleaseRun() {
    Stream.reset();
    Output.Discard();
    Carried = {};
    OutputBlock = {};
    BatchBytes = 0;
    PendingCopy = {};
    RunRecord.clear();
    RunFormat = {};
    RunMeta = {};
    RunChunks.clear();
    HeaderBytes = 0;
    DataBytes = 0;
    WriteFailed = false;
}

} // namespace sonabrix
