// A codec catalogue: every enabled driver of the codec service, the format tags each offers and
// the formats of each tag that its FormatQuery lets through, plus the format picked by name.
// Each control owns one; what the drivers offer is listed once per driver set and query for the
// whole process (see CatalogueListing.h), so a refresh costs a lookup, not an enumeration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueListing.h"
#include "catalogue/CatalogueRecords.h"

namespace sonabrix {

class Catalogue {
public:
    Catalogue();

    // Lists the drivers under the current query and repeats the name match with the stored
    // search names; true when the driver enumeration succeeded. After a failure the drivers
    // gathered before it stay.
    bool Refresh();

    // Stores the two names as the search names, then refreshes: the last format whose tag name
    // text contains tagName and whose format name text contains formatName (exact substrings)
    // becomes the selection, unless a format is named exactly so; a tag named exactly tagName
    // is the only tag searched, though other tags' names contain it. A whole format name that no
    // listed format has ("22.222 kHz, 24 Bit, Stereo") is made from its fields by the tag's
    // driver when the driver makes such a format. Empty names, or names that match nothing,
    // leave the selection as it was (NameMatched tells which).
    bool FindFormatByName(const std::string& tagName, const std::string& formatName);

    // The drivers in enumeration order; readers walk indices 0 to DriverCount() - 1.
    const std::vector<DriverEntry>& DriverList() const { return listing_->drivers; }
    int16_t DriverCount() const;

    // What a refresh restricts formats by; kept across refreshes.
    FormatQueryRecord& FormatQuery() { return query_; }

    // The format picked by the last matching refresh.
    SelectedFormatRecord& SelectedFormat() { return selected_; }

    // Whether the last name match (of a search or a refresh) selected a format, and whether
    // some tag's name took the searched tag name.
    bool NameMatched() const { return nameMatched_; }
    bool TagMatched() const { return tagMatched_; }

    const std::string& SearchTagName() const { return searchTagName_; }
    const std::string& SearchFormatName() const { return searchFormatName_; }

private:
    void MatchNames();
    void MatchFields();
    void Select(const std::vector<uint8_t>& record);

    std::shared_ptr<const CatalogueListing> listing_;
    FormatQueryRecord query_;
    SelectedFormatRecord selected_;
    std::string searchTagName_;
    std::string searchFormatName_;
    bool nameMatched_ = false;
    bool tagMatched_ = false;
};

} // namespace sonabrix
