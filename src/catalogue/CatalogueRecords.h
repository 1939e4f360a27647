// The records of the codec catalogue: drivers, their kept format tags and the formats of each
// tag, plus the query that restricts the formats and the format picked by name. Name texts are
// whole fixed-size areas, NULs included; readers cut them at the first NUL when they need to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/acm/Acm.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {

// The name area the catalogue keeps per tag; the service fills its first
// ACMFORMATTAGDETAILS_FORMATTAG_CHARS bytes.
inline constexpr std::size_t kTagNameChars = 128;

// A fixed text area as text: every character, the NULs after the name included.
template <std::size_t N> std::string AreaText(const TextArea<N>& area) {
    return std::string(area.data(), area.size());
}

// A format-tag record as the tag callback received it, with the catalogue's wider name area.
struct FormatTagRecord {
    uint32_t cbStruct = 0;
    uint32_t dwFormatTagIndex = 0;
    uint32_t dwFormatTag = 0; // the tag number
    uint32_t cbFormatSize = 0;
    uint32_t fdwSupport = 0;
    uint32_t cStandardFormats = 0;
    TextArea<kTagNameChars> szFormatTag{};
};

struct FormatEntry {
    // As a format enumeration reports it; pwfx is empty, the record is kept below.
    ACMFORMATDETAILSA FormatDetails{};
    // The fixed 18 bytes of the format record.
    WAVEFORMATEX FormatHeader{};
    // The whole format record.
    std::vector<uint8_t> Record;
};

struct TagEntry {
    FormatTagRecord TagDetails{};
    std::string Alias; // the driver's short name of the tag; not part of the contract's record
    std::vector<FormatEntry> FormatList;
    int16_t FormatCount = 0;
};

// Every byte zero, as the driver details stay when they cannot be read.
inline ACMDRIVERDETAILSA ZeroDriverDetails() {
    ACMDRIVERDETAILSA details;
    details.cbStruct = 0;
    return details;
}

class TagListing;

struct DriverEntry {
    HACMDRIVERID DriverId = 0; // 0 when the driver's details could not be read
    bool Opened = false;       // false when the driver could not be opened
    ACMDRIVERDETAILSA DriverDetails = ZeroDriverDetails();
    // The kept tags with their formats, listed on first use; none when the driver could not be
    // opened.
    const std::vector<TagEntry>& TagList() const;
    std::shared_ptr<const TagListing> Tags;
};

// The fields a format enumeration is restricted by; all zero until a caller sets them.
struct FormatQueryRecord {
    int32_t QueryFormatTag = 0; // low 16 bits used
    int32_t QuerySampleRate = 0;
    int16_t QueryChannels = 0;
    int32_t QueryBits = 0;   // low 16 bits used
    uint32_t QueryFlags = 0; // ACM_FORMATENUMF_* flags, 0 for every format
};

// The format record picked by tag name and format name.
struct SelectedFormatRecord {
    std::vector<uint8_t> SelectedBytes;
    int32_t SelectedLength = 0;
};

} // namespace sonabrix
