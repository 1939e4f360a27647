#include "catalogue/Catalogue.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "catalogue/QueryFormat.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

struct CatalogueState {
    std::vector<DriverEntry> drivers;
    int16_t driverCount = 0;
    FormatQueryRecord query;
    SelectedFormatRecord selected;
    std::string searchTagName;
    std::string searchFormatName;
    // Whether this rebuild has matched a format named exactly as searched.
    bool exactMatch = false;
};

thread_local CatalogueState state;

// The system PCM driver is the only one whose PCM tag is listed; other drivers that also offer
// a "PCM..." tag would duplicate it.
constexpr std::string_view kSystemPcmDriverName = "Microsoft PCM";
constexpr std::string_view kPcmTagPrefix = "PCM";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool KeepTag(const DriverEntry& driver, const FormatTagRecord& tag) {
    return AreaText(driver.DriverDetails.szLongName).find(kSystemPcmDriverName) !=
               std::string::npos ||
           std::string_view(tag.szFormatTag.data(), kPcmTagPrefix.size()) != kPcmTagPrefix;
}

FormatTagRecord CopyTagRecord(const ACMFORMATTAGDETAILSA& record) {
    FormatTagRecord copy;
    copy.cbStruct = record.cbStruct;
    copy.dwFormatTagIndex = record.dwFormatTagIndex;
    copy.dwFormatTag = record.dwFormatTag;
    copy.cbFormatSize = record.cbFormatSize;
    copy.fdwSupport = record.fdwSupport;
    copy.cStandardFormats = record.cStandardFormats;
    std::ranges::copy(record.szFormatTag, copy.szFormatTag.begin());
    return copy;
}

// buffer: the record buffer handed to the enumeration, which the service fills per format.
bool OnFormat(std::span<const uint8_t> buffer, const ACMFORMATDETAILSA& details,
              uintptr_t tagNumber) {
    // A record outside the buffer handed in could not be read within known bounds.
    if (details.pwfx != buffer.data()) {
        return true;
    }
    const WAVEFORMATEX header = ReadWaveFormat(buffer);
    if (static_cast<uintptr_t>(header.wFormatTag) != tagNumber) {
        return true;
    }
    TagEntry& tag = state.drivers.back().TagList.back();
    // The last format whose name contains the searched text wins, unless one is named exactly
    // so: "8.000 kHz, 4 Bit, Mono" is also part of "48.000 kHz, 4 Bit, Mono", which comes later.
    const std::string formatName = AreaText(details.szFormat);
    const bool exact = std::string(formatName.c_str()) == state.searchFormatName;
    if (!state.searchTagName.empty() && !state.searchFormatName.empty() &&
        Contains(AreaText(tag.TagDetails.szFormatTag), state.searchTagName) &&
        Contains(formatName, state.searchFormatName) && (exact || !state.exactMatch)) {
        state.exactMatch = state.exactMatch || exact;
        const auto length = std::min<std::size_t>(details.cbwfx, buffer.size());
        state.selected.SelectedBytes.assign(buffer.begin(),
                                            buffer.begin() + static_cast<std::ptrdiff_t>(length));
        state.selected.SelectedLength = SaturateCast<int32_t>(length);
    }
    FormatEntry entry;
    entry.FormatDetails = details;
    entry.FormatDetails.pwfx = nullptr;
    entry.FormatHeader = header;
    tag.FormatList.push_back(entry);
    tag.FormatCount = SaturateCast<int16_t>(tag.FormatCount + 1);
    return true;
}

bool OnFormatTag(HACMDRIVERID, ACMFORMATTAGDETAILSA& record, uintptr_t, uint32_t) {
    DriverEntry& driver = state.drivers.back();
    TagEntry tag;
    tag.TagDetails = CopyTagRecord(record);
    if (!KeepTag(driver, tag.TagDetails)) {
        return true;
    }
    driver.TagList.push_back(std::move(tag));

    // Failures below are not reported: the tag simply lists fewer formats.
    uint32_t size = 0;
    acmMetrics(driver.DriverHandle, ACM_METRIC_MAX_SIZE_FORMAT, size);
    std::vector<uint8_t> buffer(std::max<std::size_t>(std::size_t{size} + 9, kWaveFormatSize));
    WriteWaveFormat(QueryFormat(state.query), buffer);

    ACMFORMATDETAILSA details;
    details.pwfx = buffer.data();
    details.cbwfx = size;
    acmFormatEnumA(
        driver.DriverHandle, details,
        [&buffer](HACMDRIVERID, ACMFORMATDETAILSA& format, uintptr_t instance, uint32_t) {
            return OnFormat(buffer, format, instance);
        },
        record.dwFormatTag, state.query.QueryFlags);
    return true;
}

// The service's records start zeroed, with cbStruct their own size.
bool OnDriver(HACMDRIVERID id, uintptr_t, uint32_t) {
    ACMDRIVERDETAILSA details;
    // Zeroed once and reused for every tag of this driver: what the service leaves in it
    // carries over to the next tag.
    ACMFORMATTAGDETAILSA tagRecord;
    DriverEntry& entry = state.drivers.emplace_back();
    if (acmDriverDetailsA(id, details, 0) == MMSYSERR_NOERROR) {
        entry.DriverId = id;
        entry.DriverDetails = details;
    }
    HACMDRIVER handle = 0;
    if (acmDriverOpen(handle, id, 0) == MMSYSERR_NOERROR) {
        entry.DriverHandle = handle;
        acmFormatTagEnumA(handle, tagRecord, OnFormatTag, 0, 0);
        acmDriverClose(handle, 0);
    }
    state.driverCount = SaturateCast<int16_t>(state.driverCount + 1);
    return true;
}

} // namespace

bool RefreshCatalogue() {
    state.drivers.clear();
    state.exactMatch = false;
    state.driverCount = 0;
    return acmDriverEnum(OnDriver, 0, 0) == MMSYSERR_NOERROR;
}

bool FindFormatByName(const std::string& tagName, const std::string& formatName) {
    state.searchTagName = tagName;
    state.searchFormatName = formatName;
    return RefreshCatalogue();
}

const std::vector<DriverEntry>& DriverList() {
    return state.drivers;
}

int16_t DriverCount() {
    return state.driverCount;
}

FormatQueryRecord& FormatQuery() {
    return state.query;
}

SelectedFormatRecord& SelectedFormat() {
    return state.selected;
}

const std::string& SearchTagName() {
    return state.searchTagName;
}

const std::string& SearchFormatName() {
    return state.searchFormatName;
}

} // namespace sonabrix
