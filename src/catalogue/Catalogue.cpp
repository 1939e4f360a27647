#include "catalogue/Catalogue.h"

#include <sonabrix/Names.h>

#include "platform/Numeric.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {

Catalogue::Catalogue() : listing_(std::make_shared<const CatalogueListing>()) {}

bool Catalogue::Refresh() {
    listing_ = ListingFor(query_);
    MatchNames();
    return listing_->enumerated;
}

bool Catalogue::FindFormatByName(const std::string& tagName, const std::string& formatName) {
    searchTagName_ = tagName;
    searchFormatName_ = formatName;
    return Refresh();
}

int16_t Catalogue::DriverCount() const {
    return SaturateCast<int16_t>(listing_->drivers.size());
}

void Catalogue::MatchNames() {
    nameMatched_ = false;
    tagMatched_ = false;
    if (searchTagName_.empty()) {
        return;
    }
    // A tag named exactly so is the only one searched, though other names contain its name;
    // any other text searches every tag whose name contains it.
    const auto takes = [this](const std::string& tagName) {
        return NameContains(tagName, searchTagName_);
    };
    const auto exact = [&](const std::string& tagName) {
        return takes(tagName) && TrimAtNul(tagName) == TrimAtNul(searchTagName_);
    };
    bool exactTag = false;
    for (const DriverEntry& driver : listing_->drivers) {
        for (const TagEntry& tag : driver.TagList()) {
            exactTag = exactTag || exact(AreaText(tag.TagDetails.szFormatTag));
        }
    }
    NameSearch search(searchFormatName_);
    for (const DriverEntry& driver : listing_->drivers) {
        for (const TagEntry& tag : driver.TagList()) {
            const std::string tagName = AreaText(tag.TagDetails.szFormatTag);
            if (exactTag ? !exact(tagName) : !takes(tagName)) {
                continue;
            }
            tagMatched_ = true;
            for (const FormatEntry& format : tag.FormatList) {
                if (search.Takes(AreaText(format.FormatDetails.szFormat))) {
                    Select(format.Record);
                }
            }
        }
    }
    if (!search.FoundExact()) {
        MatchFields();
    }
}

void Catalogue::MatchFields() {
    // A whole name that no listed format has is made by the tag's driver from its fields: the
    // tag named exactly so, else the last whose name contains the searched text.
    const std::string formatName = TrimAtNul(searchFormatName_);
    NameSearch tags(searchTagName_);
    std::optional<std::vector<uint8_t>> made;
    for (const DriverEntry& driver : listing_->drivers) {
        const auto codec = driver.DriverId == 0 ? nullptr : FindDriver(driver.DriverId);
        for (const TagEntry& tag : driver.TagList()) {
            if (codec == nullptr || !tags.Takes(AreaText(tag.TagDetails.szFormatTag))) {
                continue;
            }
            const auto format =
                codec->FormatNamed(static_cast<uint16_t>(tag.TagDetails.dwFormatTag), formatName);
            made = format ? std::optional(format->record) : std::nullopt;
        }
    }
    if (made) {
        Select(*made);
    }
}

void Catalogue::Select(const std::vector<uint8_t>& record) {
    selected_.SelectedBytes = record;
    selected_.SelectedLength = SaturateCast<int32_t>(record.size());
    nameMatched_ = true;
}

} // namespace sonabrix
