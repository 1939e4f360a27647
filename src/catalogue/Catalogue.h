// The codec catalogue: every enabled driver of the codec service, the format tags each offers
// and the formats of each tag that the current FormatQuery lets through, rebuilt from nothing on
// request. A rebuild also picks the last format matching the stored search names.
//
// The catalogue, FormatQuery, SelectedFormat and the search names exist once per thread: a host
// with one user-interface thread shares them between all its controls, and controls on separate
// threads never race.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueRecords.h"

namespace sonabrix {

// Empties the catalogue and enumerates every enabled driver into it; true when the driver
// enumeration succeeded. After a failure the drivers gathered before it stay.
bool RefreshCatalogue();

// Stores the two names as the search names, then rebuilds as RefreshCatalogue does: the last
// format whose tag name text contains tagName and whose format name text contains formatName
// (exact substrings) becomes SelectedFormat. Empty names, or names that match nothing, leave
// SelectedFormat as it was.
bool FindFormatByName(const std::string& tagName, const std::string& formatName);

// The drivers in enumeration order; readers walk indices 0 to DriverCount() - 1.
const std::vector<DriverEntry>& DriverList();
int16_t DriverCount();

// What the rebuilds restrict formats by; kept across rebuilds.
FormatQueryRecord& FormatQuery();

// The format picked by the last matching rebuild; its reader may shorten SelectedLength.
SelectedFormatRecord& SelectedFormat();

const std::string& SearchTagName();
const std::string& SearchFormatName();

} // namespace sonabrix
