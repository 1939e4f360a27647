/*
 * Flattens a catalogue's drivers and tags into one list of formats, and finds names for a record
 * by comparing it with that list. NameRecord looks up the tag's name first, then tries four
 * likenesses, strict to loose, on the listed formats of that tag. When none settles on a single
 * format, MadeName has the drivers build records from candidate names and takes the name whose
 * record agrees.
 */
#include "catalogue/CatalogueFormats.h"

#include <algorithm>
#include <functional>

#include <sonabrix/AudioFormat.h>
#include <sonabrix/Names.h>

#include "catalogue/SourceFormat.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// Beyond the fixed fields only the effective tag is compared, so extensible records that differ
// just in speaker mask match, while those with different subformats do not. The size checks come
// first because first() on a shorter span is undefined.
bool SameFixedFields(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() >= kWaveFormatSize && b.size() >= kWaveFormatSize &&
           std::ranges::equal(a.first(kWaveFormatSize), b.first(kWaveFormatSize)) &&
           EffectiveFormatTag(a) == EffectiveFormatTag(b);
}

// The name a driver of the catalogue makes the record (of format `w`) under, from its fields.
std::string MadeName(const Catalogue& catalogue, std::span<const uint8_t> record,
                     const AudioFormat& w) {
    const uint16_t tag = w.StandardTag();
    const std::string names[] = {LayoutFormatName(w.rate, w.bits, w.channels),
                                 SampleFormatName(w.rate, w.bits, w.channels)};
    for (const DriverEntry& driver : catalogue.DriverList()) {
        const auto codec = driver.DriverId == 0 ? nullptr : FindDriver(driver.DriverId);
        if (codec == nullptr) {
            continue;
        }
        for (const TagEntry& t : driver.TagList()) {
            if (t.TagDetails.dwFormatTag != tag) {
                continue;
            }
            // Both spellings are tried on each tag, the layout name first.
            for (const std::string& name : names) {
                const auto made = codec->FormatNamed(tag, name);
                // The driver's answer is checked against the record, since a name carries only
                // rate, bits and channels and the driver may fill other fields differently.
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
            // A negative count becomes 0 before the cast, which would otherwise turn -1 into a
            // huge size. With 5 entries and a count of 3, the first 3 are listed.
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
    // Too short to hold the fixed fields, so it is returned unparsed with both names empty.
    if (record.size() < kWaveFormatSize) {
        return named;
    }
    const AudioFormat w = AudioFormat::FromRecord(record);
    const uint16_t tag = w.StandardTag();
    // Set before any format is compared, so the tag's name is returned even when no format name is
    // found.
    if (const auto found = FindSourceTag(catalogue, tag)) {
        named.tagName = found->name;
        named.tagAlias = found->alias;
    }
    // Each listed format of the tag, its record parsed once.
    struct Listed {
        FormatChoice choice;
        AudioFormat format;
    };
    std::vector<Listed> listed;
    for (FormatChoice& f : ListedFormats(catalogue)) {
        if (f.record.size() >= kWaveFormatSize) {
            AudioFormat g = AudioFormat::FromRecord(f.record);
            if (g.StandardTag() == tag) {
                listed.push_back({std::move(f), std::move(g)});
            }
        }
    }
    const auto sameShape = [&](const Listed& f) {
        return f.format.rate == w.rate && f.format.channels == w.channels &&
               f.format.bits == w.bits;
    };
    // From the closest likeness down; a likeness that several formats share names none.
    const std::function<bool(const Listed&)> likenesses[] = {
        [&](const Listed& f) { return std::ranges::equal(f.choice.record, record); },
        [&](const Listed& f) { return SameFixedFields(f.choice.record, record); },
        [&](const Listed& f) { return sameShape(f) && f.format.byteRate == w.byteRate; },
        sameShape,
    };
    // No match moves on to the next likeness, one match names the format, several end the search.
    // Say two listed formats share the record's rate, channels and bits, but neither its byte
    // rate: the first three likenesses count 0, the last counts 2, and the name is left to
    // MadeName.
    for (const auto& like : likenesses) {
        const auto matches = std::ranges::count_if(listed, like);
        if (matches == 1) {
            named.formatName = std::ranges::find_if(listed, like)->choice.formatName;
            return named;
        }
        if (matches > 1) {
            break;
        }
    }
    // Empty when no driver makes an agreeing record.
    named.formatName = MadeName(catalogue, record, w);
    return named;
}

} // namespace sonabrix
