// The catalogue's reading of a file's format record on arbitrary files. Whenever the WAV source
// opens a file, the catalogue must find the same 18 bytes in it, but for the block align and
// byte rate of a PCM or float record, which the source derives where the file leaves them 0 or
// (integer PCM) states a block align other than one frame of its channels and bits; no handle
// may stay open.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "MemoryFileSystem.h"
#include "Require.h"
#include "catalogue/SourceFormat.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace {

using namespace sonabrix;

constexpr const char* kName = "fuzz.wav";

// The source's record against the file's: equal, or equal but for fields the file left 0, or
// for a block align and byte rate the source set to one frame of the record's channels and bits.
bool SameRecord(const WAVEFORMATEX& file, const WAVEFORMATEX& source) {
    WAVEFORMATEX derived = file;
    const int frame = file.nChannels * ((file.wBitsPerSample + 7) / 8);
    const bool realigned = source.nBlockAlign != file.nBlockAlign && source.nBlockAlign == frame;
    if (file.nBlockAlign == 0 || realigned) {
        derived.nBlockAlign = source.nBlockAlign;
    }
    if (file.nAvgBytesPerSec == 0 || realigned) {
        derived.nAvgBytesPerSec = source.nAvgBytesPerSec;
    }
    std::array<uint8_t, kWaveFormatSize> a{};
    std::array<uint8_t, kWaveFormatSize> b{};
    WriteWaveFormat(derived, a);
    WriteWaveFormat(source, b);
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using fuzz::Require;
    fuzz::MemoryFileSystem fs(kName, std::span(data, size));
    {
        const platform::ScopedFileSystem scope(fs);
        std::array<uint8_t, kWaveFormatSize> record{};
        const int32_t status = ReadSourceFormat(kName, record);
        Require(status == 0 || status == 1, "ReadSourceFormat answers 0 or 1");
        Require(status == 0 || std::ranges::all_of(record, [](uint8_t b) { return b == 0; }),
                "a refused file leaves the record untouched");
        DecWAV source;
        if (source.OpenSource(kName) == SourceStatus::Ok) {
            Require(status == 0, "a file the source opens has a readable format");
            Require(SameRecord(ReadWaveFormat(record), ReadWaveFormat(source.WFXPointer())),
                    "the catalogue and the source read the same record");
        }
    }
    Require(fs.OpenHandles() == 0, "every file handle is closed again");
    return 0;
}
