#include "catalogue/Catalogue.h"

#include <sonabrix/Names.h>

#include "platform/Numeric.h"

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
    if (searchTagName_.empty()) {
        return;
    }
    NameSearch search(searchFormatName_);
    for (const DriverEntry& driver : listing_->drivers) {
        for (const TagEntry& tag : driver.TagList) {
            if (!NameContains(AreaText(tag.TagDetails.szFormatTag), searchTagName_)) {
                continue;
            }
            for (const FormatEntry& format : tag.FormatList) {
                if (search.Takes(AreaText(format.FormatDetails.szFormat))) {
                    selected_.SelectedBytes = format.Record;
                    selected_.SelectedLength = SaturateCast<int32_t>(format.Record.size());
                }
            }
        }
    }
}

} // namespace sonabrix
