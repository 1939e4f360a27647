#include "encoders/EncWAV.h"

#include <algorithm>
#include <limits>
#include <new>

#include "encoders/WavHeader.h"
#include "fileio/PcmFormat.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

constexpr int32_t kChunkBytes = 8000;
// Every size and position of the file stays a 32-bit signed number.
constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();

} // namespace

EncWAV::EncWAV() : FormatBuffer(131072) {
    const PcmFormatBytes pcm = MakePCMFormat(44100, 2, 16);
    SetFormat(std::span(pcm).first(kWaveFormatSize), "44.1 kHz 16 Bit Stereo", "PCM");
}

EncWAV::~EncWAV() {
    DeInit();
}

int32_t EncWAV::Init(const std::string& dstFilename, int32_t srcSampleRate, int16_t srcChannels,
                     int16_t srcBitsPerSample, int32_t& cbPCMData) {
    DeInit();
    const PcmFormatBytes source = MakePCMFormat(srcSampleRate, srcChannels, srcBitsPerSample);
    // A record shorter than the fixed part still goes to the codec with all 18 bytes.
    const std::size_t destinationBytes = std::min(
        FormatBuffer.size(), std::max(FormatRecord().size(), std::size_t{kWaveFormatSize}));
    HACMSTREAM handle = 0;
    if (acmStreamOpen(&handle, 0, std::span(source).first(kWaveFormatSize),
                      std::span(FormatBuffer).first(destinationBytes), nullptr, 0, 0,
                      0) != MMSYSERR_NOERROR) {
        return 4;
    }
    OwnedStream stream(handle);
    if (acmStreamSize(handle, InputBlockSize, OutputBlockSize, ACM_STREAMSIZEF_SOURCE) !=
        MMSYSERR_NOERROR) {
        return 4;
    }
    try {
        InputBlock = ZeroedBuffer(InputBlockSize);
        OutputBlock = ZeroedBuffer(OutputBlockSize);
    } catch (const std::bad_alloc&) {
        ReleaseRun();
        return 4;
    }
    StreamHeader.cbStruct = sizeof(ACMSTREAMHEADER);
    StreamHeader.cbDstLength = OutputBlockSize;
    StreamHeader.cbSrcLength = InputBlockSize;
    StreamHeader.pbDst = OutputBlock.data();
    StreamHeader.pbSrc = InputBlock.data();
    if (acmStreamPrepareHeader(handle, StreamHeader, 0) != MMSYSERR_NOERROR) {
        ReleaseRun();
        return 4;
    }
    cbPCMData = kChunkBytes;
    OutputFile = OpenFileHandle(dstFilename, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                CREATE_ALWAYS);
    if (!OutputFile.IsOpen()) {
        acmStreamUnprepareHeader(handle, StreamHeader, 0);
        ReleaseRun();
        return 1;
    }
    StreamHandle = std::move(stream);

    const auto record = FormatRecord();
    RunRecord.assign(record.begin(), record.end());
    RunWritesHeader = WriteWAVHeader_;
    HeaderBytes = RunWritesHeader ? static_cast<int64_t>(WavHeaderSize(RunRecord.size())) : 0;
    if (HeaderBytes > kMaxFileBytes) {
        WriteFailed = true;
    } else if (RunWritesHeader) {
        const std::vector<uint8_t> room(static_cast<std::size_t>(HeaderBytes));
        WriteFailed = FileWrite(OutputFile, room) != HeaderBytes;
    }
    BytesProcessed_ = 0;
    return 0;
}

int32_t EncWAV::Encode(std::span<const uint8_t> pcm) {
    if (WriteFailed) {
        return 9;
    }
    if (pcm.size() > InputBlockSize - CarriedBytes) {
        return 6;
    }
    if (!Running()) {
        return RefusedStatus();
    }
    std::ranges::copy(pcm, InputBlock.span().begin() + CarriedBytes);
    const auto produced =
        Convert(CarriedBytes + static_cast<uint32_t>(pcm.size()), ACM_STREAMCONVERTF_BLOCKALIGN);
    if (!produced) {
        return RefusedStatus();
    }
    return WriteData(OutputBlock.span().first(*produced)) ? 0 : 9;
}

int32_t EncWAV::DeInit() {
    if (!Running()) {
        return 0;
    }
    if (!WriteFailed) {
        Drain();
    }
    if (RunWritesHeader) {
        FinishHeader();
    }
    CloseFileHandle(OutputFile);
    acmStreamUnprepareHeader(StreamHandle.get(), StreamHeader, 0);
    ReleaseRun();
    return 0;
}

std::optional<uint32_t> EncWAV::Convert(uint32_t sourceBytes, uint32_t flags) {
    StreamHeader.cbSrcLength = sourceBytes;
    if (acmStreamConvert(StreamHandle.get(), StreamHeader, flags) != MMSYSERR_NOERROR) {
        return std::nullopt;
    }
    // What the codec left goes to the front, to be converted first next time.
    const uint32_t used = std::min(StreamHeader.cbSrcLengthUsed, sourceBytes);
    const auto input = InputBlock.span();
    std::copy(input.begin() + used, input.begin() + sourceBytes, input.begin());
    CarriedBytes = sourceBytes - used;
    return std::min(StreamHeader.cbDstLengthUsed, OutputBlockSize);
}

bool EncWAV::WriteData(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return true;
    }
    const int64_t data = DataBytes + static_cast<int64_t>(bytes.size());
    const int64_t pad = RunWritesHeader ? data % 2 : 0;
    if (HeaderBytes + data + pad > kMaxFileBytes) {
        WriteFailed = true;
        return false;
    }
    const int32_t written = FileWrite(OutputFile, bytes);
    if (written > 0) {
        DataBytes += written;
        BytesProcessed_ += written;
    }
    if (written != static_cast<int64_t>(bytes.size())) {
        WriteFailed = true;
        return false;
    }
    return true;
}

void EncWAV::Drain() {
    // The carried tail first, flagged as the end, then until the codec has nothing left.
    for (;;) {
        const uint32_t carried = CarriedBytes;
        const auto produced = Convert(CarriedBytes, ACM_STREAMCONVERTF_END);
        if (!produced || (*produced == 0 && CarriedBytes == carried) ||
            !WriteData(OutputBlock.span().first(*produced))) {
            return;
        }
    }
}

void EncWAV::FinishHeader() {
    if (DataBytes % 2 == 1) {
        const uint8_t pad = 0;
        FileWrite(OutputFile, std::span(&pad, 1));
    }
    if (FileSeek(OutputFile, 0, platform::FILE_BEGIN) == 0) {
        FileWrite(OutputFile, WavHeader(RunRecord, static_cast<uint32_t>(DataBytes)));
    }
}

void EncWAV::ReleaseRun() {
    StreamHandle.Close();
    CloseFileHandle(OutputFile);
    InputBlock = {};
    OutputBlock = {};
    // The kept header never points into released blocks.
    StreamHeader.pbSrc = nullptr;
    StreamHeader.pbDst = nullptr;
    StreamHeader.cbSrcLength = 0;
    StreamHeader.cbDstLength = 0;
    CarriedBytes = 0;
    RunRecord.clear();
    HeaderBytes = 0;
    DataBytes = 0;
    WriteFailed = false;
}

} // namespace sonabrix
