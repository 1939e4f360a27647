#include "catalogue/SourceFormat.h"

#include <algorithm>
#include <array>

#include "catalogue/Catalogue.h"
#include "fileio/FileRef.h"
#include "fileio/TrimAtNul.h"
#include "fileio/WavHeaderReader.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

thread_local std::string sourceTagName;
thread_local int32_t sourceTagNumber = 0;

} // namespace

int32_t ReadSourceFormat(const std::string& fileName, std::span<uint8_t, kWaveFormatSize> record) {
    FileRef file = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The data chunk is only required to exist.
    const WavHeader header = ReadWavHeader(file);
    if (!header.data || header.record.empty()) {
        return 1;
    }
    std::ranges::copy(std::span(header.record).first(kWaveFormatSize), record.begin());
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
