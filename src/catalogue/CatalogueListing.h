// What the installed drivers offer under one format query: every driver with its details, its
// kept format tags and the formats of each tag the query lets through. A listing depends only on
// the driver set and the query, so one is built per pair and shared by every catalogue of the
// process, from any thread.
#pragma once

#include <memory>
#include <vector>

#include "catalogue/CatalogueRecords.h"

namespace sonabrix {

struct CatalogueListing {
    std::vector<DriverEntry> drivers;
    // False when the driver enumeration stopped with a failure; the drivers before it stay.
    bool enumerated = true;
};

// The listing of the current driver set under `query`, built on the first request.
std::shared_ptr<const CatalogueListing> ListingFor(const FormatQueryRecord& query);

} // namespace sonabrix
