/*
 * Has a driver make a record for a rate, channel count and bit depth by spelling them as a format
 * name, which is what FormatNamed takes.
 */
#include "catalogue/MadeFormat.h"

#include <sonabrix/Names.h>

#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

std::optional<std::vector<uint8_t>> MadeFormat(const Catalogue& catalogue,
                                               const std::string& tagName, uint32_t rate,
                                               uint32_t channels, uint32_t bits) {
    const std::string name = LayoutFormatName(rate, bits, channels);
    std::optional<std::vector<uint8_t>> made;
    for (const DriverEntry& driver : catalogue.DriverList()) {
        const auto codec = driver.DriverId == 0 ? nullptr : FindDriver(driver.DriverId);
        for (const TagEntry& tag : driver.TagList()) {
            if (codec == nullptr || TrimAtNul(AreaText(tag.TagDetails.szFormatTag)) != tagName) {
                continue;
            }
            const auto format =
                codec->FormatNamed(static_cast<uint16_t>(tag.TagDetails.dwFormatTag), name);
            // Assigned even when the driver makes nothing, so a later tag of the same name clears
            // an earlier record: made by the first, refused by the second, the result is empty.
            made = format ? std::optional(format->record) : std::nullopt;
        }
    }
    return made;
}

} // namespace sonabrix
