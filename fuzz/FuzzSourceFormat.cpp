// The catalogue's reading of a file's format record on arbitrary files. Whenever the WAV source
// opens a file, the catalogue must find the same 18 bytes in it; no handle may stay open.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "MemoryFileSystem.h"
#include "Require.h"
#include "catalogue/SourceFormat.h"
#include "sources/DecWAV.h"

namespace {
constexpr const char* kName = "fuzz.wav";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using sonabrix::fuzz::Require;
    sonabrix::fuzz::MemoryFileSystem fs(kName, std::span(data, size));
    {
        const sonabrix::platform::ScopedFileSystem scope(fs);
        std::array<uint8_t, sonabrix::kWaveFormatSize> record{};
        const int32_t status = sonabrix::ReadSourceFormat(kName, record);
        Require(status == 0 || status == 1, "ReadSourceFormat answers 0 or 1");
        Require(status == 0 || std::ranges::all_of(record, [](uint8_t b) { return b == 0; }),
                "a refused file leaves the record untouched");
        sonabrix::DecWAV source;
        if (source.OpenSource(kName) == sonabrix::SourceStatus::Ok) {
            Require(status == 0, "a file the source opens has a readable format");
            Require(std::ranges::equal(source.WFXPointer().first(record.size()), record),
                    "the catalogue and the source read the same record");
        }
    }
    Require(fs.OpenHandles() == 0, "every file handle is closed again");
    return 0;
}
