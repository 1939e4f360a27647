#include "catalogue/TagListing.h"

namespace sonabrix {

const std::vector<TagEntry>& DriverEntry::TagList() const {
    static const std::vector<TagEntry> none;
    return Tags ? Tags->Tags() : none;
}

const std::vector<TagEntry>& TagListing::Tags() const {
    std::call_once(once_, [this] {
        tags_ = lister_();
        lister_ = nullptr; // what it held (the driver, the query) is not needed again
    });
    return tags_;
}

} // namespace sonabrix
