// The FLAC, Ogg Vorbis and Opus sources on arbitrary files: the first byte picks the source, the
// rest is the file. Claiming, opening, reading to the end in reads of several sizes, seeking by
// percent and by seconds, reading again and closing; what is handed out is whole frames, and
// every handle the source opens is closed again.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "MemoryFileSystem.h"
#include "Require.h"
#include "platform/acm/WaveFormat.h"
#include "sources/flac/FlacSource.h"
#include "sources/opus/OpusSource.h"
#include "sources/vorbis/VorbisSource.h"

namespace {

using sonabrix::SourceStatus;
using sonabrix::fuzz::Require;

constexpr const char* kName = "fuzz.coded";
constexpr std::array<std::size_t, 4> kReadSizes = {1, 7, 1000, 65536};
// Reads after which a source that has not ended is taken to hang.
constexpr int kMostReads = 200000;

std::unique_ptr<sonabrix::DecodedSource> SourceOf(uint8_t selector) {
    switch (selector % 3) {
    case 0:
        return std::make_unique<sonabrix::FlacSource>();
    case 1:
        return std::make_unique<sonabrix::VorbisSource>();
    default:
        return std::make_unique<sonabrix::OpusSource>();
    }
}

// Reads until the source reports the end; returns the bytes delivered.
int64_t ReadToEnd(sonabrix::DecodedSource& source, std::size_t first, int64_t frameBytes) {
    int64_t total = 0;
    std::vector<uint8_t> buffer;
    for (int i = 0; i < kMostReads; ++i) {
        buffer.assign(kReadSizes[(first + static_cast<std::size_t>(i)) % kReadSizes.size()], 0);
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        Require(status == SourceStatus::Ok || status == SourceStatus::End,
                "Read answers Ok or End on an open source");
        Require(delivered >= 0 && delivered <= static_cast<int32_t>(buffer.size()),
                "Read delivers at most the buffer");
        total += delivered;
        if (status == SourceStatus::End) {
            Require(total % frameBytes == 0, "whole frames are handed out");
            return total;
        }
        Require(delivered == static_cast<int32_t>(buffer.size()), "a served read fills it");
    }
    Require(false, "reading ends");
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    sonabrix::fuzz::MemoryFileSystem fs(kName, std::span(data + 1, size - 1));
    {
        const sonabrix::platform::ScopedFileSystem scope(fs);
        auto source = SourceOf(data[0]);
        {
            sonabrix::FileRef file = sonabrix::OpenFileHandle(
                kName, sonabrix::GENERIC_READ, sonabrix::FILE_SHARE_READ, sonabrix::OPEN_EXISTING);
            source->Claims(file);
        }
        if (source->OpenSource(kName) == SourceStatus::Ok) {
            const auto f = sonabrix::ReadWaveFormat(source->WFXPointer());
            Require(f.nChannels > 0 && f.nSamplesPerSec > 0 && f.nBlockAlign > 0,
                    "an opened source has a format");
            Require(source->Duration() >= 0 && source->Bitrate() >= 0, "facts are not negative");
            ReadToEnd(*source, size, f.nBlockAlign);
            Require(source->SeekTo(101, 0) == SourceStatus::OutOfRange &&
                        source->SeekTo(-1, 1) == SourceStatus::OutOfRange,
                    "targets out of range are refused");
            source->SeekTo(50, 0);
            ReadToEnd(*source, 1, f.nBlockAlign);
            source->SeekTo(source->Duration() / 2000, 1);
            ReadToEnd(*source, 2, f.nBlockAlign);
            Require(source->position() >= 0, "the position is not negative");
            source->CloseSource();
        } else {
            Require(source->OpenFailure().size() > 0, "a refusal says why");
        }
    }
    Require(fs.OpenHandles() == 0, "every file handle is closed again");
    return 0;
}
