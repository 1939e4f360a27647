// What the driver tests share: the check every driver's texts pass, the check of which
// conversions a driver takes, and the bytes of record extensions.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <utility>
#include <vector>

#include "platform/acm/Acm.h"
#include "platform/acm/AcmDriver.h"

namespace sonabrix::test {

// Every text is set and fits its area of the details record, its NUL included.
inline void ExpectTextsFitTheirAreas(const DriverTexts& texts) {
    for (const auto& [text, area] : {std::pair{texts.shortName, ACMDRIVERDETAILS_SHORTNAME_CHARS},
                                     {texts.longName, ACMDRIVERDETAILS_LONGNAME_CHARS},
                                     {texts.copyright, ACMDRIVERDETAILS_COPYRIGHT_CHARS},
                                     {texts.licensing, ACMDRIVERDETAILS_LICENSING_CHARS},
                                     {texts.features, ACMDRIVERDETAILS_FEATURES_CHARS}}) {
        EXPECT_FALSE(text.empty());
        EXPECT_LT(text.size(), area);
    }
}

// A conversion a driver must take or refuse.
struct ConversionCase {
    const char* what;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    bool converts;
};

// The driver says it converts exactly the cases that convert, and opens a conversion for them
// alone.
inline void ExpectConversions(const AcmDriver& driver, std::span<const ConversionCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver.CanConvert(c.source, c.destination), c.converts);
        EXPECT_EQ(driver.OpenConversion(c.source, c.destination) != nullptr, c.converts);
    }
}

inline std::vector<uint8_t> Le16(int32_t v) {
    const auto u = static_cast<uint16_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
}

// The extension of WAVE_FORMAT_EXTENSIBLE: samples per block, no speaker mask, the subformat
// GUID of a format tag.
inline std::vector<uint8_t> ExtensibleExtra(uint32_t samplesPerBlock, uint16_t subTag) {
    std::vector<uint8_t> extra = Le16(static_cast<int32_t>(samplesPerBlock));
    extra.insert(extra.end(), {0, 0, 0, 0});
    extra.insert(extra.end(),
                 {static_cast<uint8_t>(subTag), static_cast<uint8_t>(subTag >> 8), 0, 0, 0x00, 0x00,
                  0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return extra;
}

} // namespace sonabrix::test
