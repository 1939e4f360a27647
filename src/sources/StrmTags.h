// A source's textual metadata: an ordered list of name/value pairs, addressed from 1. Names are
// not keys; the same name may appear any number of times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sonabrix {

class StrmTag {
public:
    const std::string& TagName() const { return name_; }
    const std::string& TagValue() const { return value_; }
    void SetTag(std::string name, std::string value);

private:
    std::string name_;
    std::string value_;
};

class StrmTags {
public:
    using Items = std::vector<std::shared_ptr<StrmTag>>;

    int32_t TagCount() const;
    // The tag at a 1-based position; AutomationError 9 outside 1..TagCount.
    std::shared_ptr<StrmTag> TagItem(int32_t position) const;
    // Enumerates the tags in position order.
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

    void AddTag(std::string name, std::string value);
    void ClearTags();

private:
    Items items_;
};

} // namespace sonabrix
