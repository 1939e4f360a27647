/*
 * Keeps the tags as shared objects in the order they were added, so one handed out by TagItem
 * outlives ClearTags and shows later SetTag calls.
 */
#include "sources/StrmTags.h"

#include "platform/ErrorTable.h"
#include "platform/Numeric.h"

namespace sonabrix {

void StrmTag::SetTag(std::string name, std::string value) {
    name_ = std::move(name);
    value_ = std::move(value);
}

int32_t StrmTags::TagCount() const {
    return SaturateCast<int32_t>(items_.size());
}

std::shared_ptr<StrmTag> StrmTags::TagItem(int32_t position) const {
    // An empty list refuses every position, since TagCount is then 0; otherwise positions 1 to
    // TagCount map to indexes from 0.
    if (position < 1 || position > TagCount()) {
        Throw(ErrorKind::SubscriptOutOfRange);
    }
    return items_[static_cast<std::size_t>(position - 1)];
}

void StrmTags::AddTag(std::string name, std::string value) {
    auto tag = std::make_shared<StrmTag>();
    tag->SetTag(std::move(name), std::move(value));
    items_.push_back(std::move(tag));
}

void StrmTags::ClearTags() {
    while (!items_.empty()) {
        items_.pop_back();
    }
}

} // namespace sonabrix
