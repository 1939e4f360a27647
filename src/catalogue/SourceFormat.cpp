#include "catalogue/SourceFormat.h"

#include <algorithm>
#include <array>

#include <sonabrix/Names.h>

#include "fileio/FileRef.h"
#include "fileio/WavHeaderReader.h"
#include "platform/Bytes.h"

namespace sonabrix {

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

std::optional<SourceTag> FindSourceTag(const Catalogue& catalogue, uint16_t wanted) {
    const auto drivers =
        std::span(catalogue.DriverList()).first(static_cast<std::size_t>(catalogue.DriverCount()));
    for (const DriverEntry& driver : drivers) {
        for (const TagEntry& tag : driver.TagList()) {
            // A tag lists only formats of its own number: no other tag's need be looked at.
            if (tag.TagDetails.dwFormatTag != wanted) {
                continue;
            }
            const auto formats =
                std::span(tag.FormatList).first(static_cast<std::size_t>(tag.FormatCount));
            for (const FormatEntry& format : formats) {
                // The tag a record is of: an extensible standard format is its subformat's.
                if (EffectiveFormatTag(format.Record) == wanted) {
                    return SourceTag{TrimAtNul(AreaText(tag.TagDetails.szFormatTag)), wanted,
                                     tag.Alias};
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace sonabrix
