#include "catalogue/CatalogueFormats.h"

#include <algorithm>
#include <functional>

#include <sonabrix/Names.h>

#include "catalogue/SourceFormat.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

bool SameFixedFields(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() >= kWaveFormatSize && b.size() >= kWaveFormatSize &&
           std::ranges::equal(a.first(kWaveFormatSize), b.first(kWaveFormatSize)) &&
           EffectiveFormatTag(a) == EffectiveFormatTag(b);
}

// The name a driver of the catalogue makes the record under, from its fields.
std::string MadeName(const Catalogue& catalogue, std::span<const uint8_t> record) {
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const uint16_t tag = EffectiveFormatTag(record);
    const std::string names[] = {LayoutFormatName(w.nSamplesPerSec, w.wBitsPerSample, w.nChannels),
                                 SampleFormatName(w.nSamplesPerSec, w.wBitsPerSample, w.nChannels)};
    for (const DriverEntry& driver : catalogue.DriverList()) {
        const auto codec = driver.DriverId == 0 ? nullptr : FindDriver(driver.DriverId);
        if (codec == nullptr) {
            continue;
        }
        for (const TagEntry& t : driver.TagList()) {
            if (t.TagDetails.dwFormatTag != tag) {
                continue;
            }
            for (const std::string& name : names) {
                const auto made = codec->FormatNamed(tag, name);
                if (made && SameFixedFields(made->record, record)) {
                    return name;
                }
            }
        }
    }
    return {};
}

} // namespace

std::vector<FormatChoice> ListedFormats(const Catalogue& catalogue) {
    std::vector<FormatChoice> formats;
    const auto drivers =
        std::span(catalogue.DriverList()).first(static_cast<std::size_t>(catalogue.DriverCount()));
    for (const DriverEntry& driver : drivers) {
        for (const TagEntry& tag : driver.TagList()) {
            const std::string tagName = TrimAtNul(AreaText(tag.TagDetails.szFormatTag));
            const auto count =
                std::min(tag.FormatList.size(),
                         static_cast<std::size_t>(std::max<int16_t>(tag.FormatCount, 0)));
            for (const FormatEntry& format : std::span(tag.FormatList).first(count)) {
                formats.push_back({tagName, TrimAtNul(AreaText(format.FormatDetails.szFormat)),
                                   format.Record, tag.Alias});
            }
        }
    }
    return formats;
}

FormatChoice NameRecord(const Catalogue& catalogue, std::span<const uint8_t> record) {
    FormatChoice named{{}, {}, {record.begin(), record.end()}};
    if (record.size() < kWaveFormatSize) {
        return named;
    }
    const uint16_t tag = EffectiveFormatTag(record);
    if (const auto found = FindSourceTag(catalogue, tag)) {
        named.tagName = found->name;
        named.tagAlias = found->alias;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    const auto sameShape = [&](const FormatChoice& f) {
        const WAVEFORMATEX g = ReadWaveFormat(f.record);
        return g.nSamplesPerSec == w.nSamplesPerSec && g.nChannels == w.nChannels &&
               g.wBitsPerSample == w.wBitsPerSample;
    };
    // From the closest likeness down; a likeness that several formats share names none.
    const std::function<bool(const FormatChoice&)> likenesses[] = {
        [&](const FormatChoice& f) { return std::ranges::equal(f.record, record); },
        [&](const FormatChoice& f) { return SameFixedFields(f.record, record); },
        [&](const FormatChoice& f) {
            return sameShape(f) && ReadWaveFormat(f.record).nAvgBytesPerSec == w.nAvgBytesPerSec;
        },
        sameShape,
    };
    std::vector<FormatChoice> listed = ListedFormats(catalogue);
    std::erase_if(listed, [&](const FormatChoice& f) {
        return f.record.size() < kWaveFormatSize || EffectiveFormatTag(f.record) != tag;
    });
    for (const auto& like : likenesses) {
        const auto matches = std::ranges::count_if(listed, like);
        if (matches == 1) {
            named.formatName = std::ranges::find_if(listed, like)->formatName;
            return named;
        }
        if (matches > 1) {
            break;
        }
    }
    named.formatName = MadeName(catalogue, record);
    return named;
}

} // namespace sonabrix
