/*
 * Copies what a driver reports about itself, its tags and its formats into the service's records,
 * with texts going through SetText. Only the driver's own record asks the driver and can fail; the
 * other two are built from values the caller has already fetched, together with the index and
 * support flags it passes in.
 */
#include "platform/acm/DetailsRecords.h"

namespace sonabrix {
namespace {

// Lowest byte first: 'a' is 0x61 and 'c' is 0x63, so the value is 0x63647561.
constexpr uint32_t FourCCAudc = 'a' | ('u' << 8) | ('d' << 16) | ('c' << 24);

} // namespace

MMRESULT DriverDetailsOf(const AcmDriver& driver, ACMDRIVERDETAILSA& record) {
    DriverTexts texts;
    // Returns before record is assigned, so on failure the caller's record keeps what it held.
    if (const MMRESULT status = driver.Details(texts); status != MMSYSERR_NOERROR) {
        return status;
    }
    ACMDRIVERDETAILSA d;
    d.fccType = FourCCAudc;
    d.fdwSupport = texts.support;
    d.cFormatTags = static_cast<uint32_t>(driver.FormatTagCount());
    SetText(d.szShortName, texts.shortName);
    SetText(d.szLongName, texts.longName);
    SetText(d.szCopyright, texts.copyright);
    SetText(d.szLicensing, texts.licensing);
    SetText(d.szFeatures, texts.features);
    record = d;
    return MMSYSERR_NOERROR;
}

ACMFORMATTAGDETAILSA TagDetailsOf(const FormatTagInfo& tag, uint32_t index, uint32_t support) {
    ACMFORMATTAGDETAILSA record;
    record.dwFormatTagIndex = index;
    record.dwFormatTag = tag.tag;
    record.cbFormatSize = tag.formatSize;
    record.fdwSupport = support;
    record.cStandardFormats = tag.standardFormats;
    SetText(record.szFormatTag, tag.name);
    return record;
}

ACMFORMATDETAILSA FormatDetailsOf(const FormatInfo& format, uint16_t tag, uint32_t index,
                                  uint32_t support) {
    ACMFORMATDETAILSA record;
    record.cbwfx = static_cast<uint32_t>(format.record.size());
    record.dwFormatIndex = index;
    record.dwFormatTag = tag;
    record.fdwSupport = support;
    SetText(record.szFormat, format.name);
    return record;
}

} // namespace sonabrix
