#include "catalogue/SourceFormat.h"

#include <algorithm>
#include <array>

#include <sonabrix/Names.h>

#include "fileio/FileRef.h"
#include "fileio/FindRiffChunk.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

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

std::optional<SourceTag> FindSourceTag(const Catalogue& catalogue, uint16_t wanted) {
    const auto drivers =
        std::span(catalogue.DriverList()).first(static_cast<std::size_t>(catalogue.DriverCount()));
    for (const DriverEntry& driver : drivers) {
        for (const TagEntry& tag : driver.TagList) {
            const auto formats =
                std::span(tag.FormatList).first(static_cast<std::size_t>(tag.FormatCount));
            for (const FormatEntry& format : formats) {
                if (format.FormatHeader.wFormatTag == wanted) {
                    return SourceTag{TrimAtNul(AreaText(tag.TagDetails.szFormatTag)),
                                     format.FormatHeader.wFormatTag};
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace sonabrix
