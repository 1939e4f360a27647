// Maps the service's opaque handles to the objects behind them, safely across threads. Handle
// values are never reused, so a stale handle is always recognised as invalid.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace sonabrix {

template <typename T> class HandleTable {
public:
    uint32_t Insert(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        const uint32_t handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<T> Find(uint32_t handle) const {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }

    bool Erase(uint32_t handle) {
        std::lock_guard lock(mutex_);
        return objects_.erase(handle) == 1;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<T>> objects_;
    uint32_t next_ = 1;
};

} // namespace sonabrix
