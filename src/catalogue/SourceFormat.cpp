#include "catalogue/SourceFormat.h"

#include <algorithm>
#include <array>

#include "catalogue/Catalogue.h"
#include "fileio/FileRef.h"
#include "fileio/FindRiffChunk.h"
#include "fileio/TrimAtNul.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

thread_local std::string sourceTagName;
thread_local int32_t sourceTagNumber = 0;

constexpr uint32_t kMinFmtChunkSize = 16;

} // namespace

int32_t ReadSourceFormat(const std::string& fileName, std::span<uint8_t, kWaveFormatSize> record) {
    if (!FileExists(fileName)) {
        return 1;
    }
    // The data chunk is only required to exist.
    const ChunkLocation data = FindRiffChunk(fileName, "data");
    const ChunkLocation fmt = FindRiffChunk(fileName, "fmt ");
    if (data.offset == 0 || fmt.offset == 0 || fmt.size < kMinFmtChunkSize) {
        return 1;
    }
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen()) {
        return 1;
    }
    // Only the fixed part is kept, so only that much is read: a chunk may claim gigabytes.
    // Bytes the file does not hold stay zero.
    std::array<uint8_t, kWaveFormatSize> buffer{};
    FileSeek(file, fmt.offset, platform::FILE_BEGIN);
    FileRead(file, std::span(buffer).first(
                       std::min<std::size_t>(RecordBytesOfChunk(fmt.size), buffer.size())));
    std::ranges::copy(buffer, record.begin());
    CloseFileHandle(file);
    return 0;
}

void IdentifySourceFormat(const std::string& fileName) {
    std::array<uint8_t, kWaveFormatSize> record{};
    ReadSourceFormat(fileName, record);
    const uint16_t wanted = ReadLE16(record, 0);

    const auto drivers = std::span(DriverList()).first(static_cast<std::size_t>(DriverCount()));
    for (const DriverEntry& driver : drivers) {
        for (const TagEntry& tag : driver.TagList) {
            const auto formats =
                std::span(tag.FormatList).first(static_cast<std::size_t>(tag.FormatCount));
            for (const FormatEntry& format : formats) {
                if (format.FormatHeader.wFormatTag == wanted) {
                    sourceTagName = TrimAtNul(AreaText(tag.TagDetails.szFormatTag));
                    sourceTagNumber = format.FormatHeader.wFormatTag;
                    return;
                }
            }
        }
    }
}

const std::string& SourceTagName() {
    return sourceTagName;
}

int32_t SourceTagNumber() {
    return sourceTagNumber;
}

} // namespace sonabrix
