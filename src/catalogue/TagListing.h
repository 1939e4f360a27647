// The kept format tags of one driver under one query, with their formats, listed when first
// asked for and kept: a run mostly needs the tags of one driver (its source's), and listing and
// naming every format of every driver was most of a short conversion's work. Shared by the
// catalogues of the process, from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "catalogue/CatalogueRecords.h"

namespace sonabrix {

class TagListing {
public:
    using Lister = std::function<std::vector<TagEntry>()>;

    explicit TagListing(Lister lister) : lister_(std::move(lister)) {}

    // The tags, listed by the first call.
    const std::vector<TagEntry>& Tags() const;

private:
    mutable std::once_flag once_;
    mutable Lister lister_;
    mutable std::vector<TagEntry> tags_;
};

} // namespace sonabrix
