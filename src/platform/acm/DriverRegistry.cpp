/*
 * Holds one process-wide driver set behind a mutex and hands out copies of it. Readers lock and go
 * through Current, which runs the maker when there is no set yet, while a ScopedDriverSet swaps
 * the set out and back. Each change raises the generation.
 */
#include "platform/acm/DriverRegistry.h"

#include <mutex>

namespace sonabrix {
namespace {

struct Registry {
    std::mutex mutex;
    DriverMaker maker;
    // Nothing until the maker's set is made on first use.
    std::optional<std::vector<RegisteredDriver>> drivers;
    uint64_t generation = 1;
    HACMDRIVERID nextId = 1; // ids are never reused across replaced sets
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::vector<RegisteredDriver> Register(Registry& r,
                                       std::vector<std::shared_ptr<const AcmDriver>> drivers) {
    std::vector<RegisteredDriver> out;
    for (auto& d : drivers) {
        // With nextId at 1, two drivers get ids 1 and 2, and the next set registered starts at 3.
        out.push_back({r.nextId++, std::move(d)});
    }
    return out;
}

// The current set, made by the maker on first use; the caller holds the lock.
const std::vector<RegisteredDriver>& Current(Registry& r) {
    if (!r.drivers && r.maker) {
        // The maker runs with the mutex held, so it must not call back into this registry:
        // std::mutex is not recursive.
        r.drivers = Register(r, r.maker());
        ++r.generation;
    }
    static const std::vector<RegisteredDriver> none;
    return r.drivers ? *r.drivers : none;
}

} // namespace

void InstallDriverMaker(DriverMaker maker) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (!r.maker) {
        r.maker = std::move(maker);
        ++r.generation;
    }
}

std::vector<RegisteredDriver> InstalledDrivers() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return Current(r);
}

DriverSet CurrentDriverSet() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Must come before the generation is read: making the set raises the number, and the old one
    // would otherwise be paired with new drivers.
    const auto& drivers = Current(r);
    return {r.generation, drivers};
}

std::shared_ptr<const AcmDriver> FindDriver(HACMDRIVERID id) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (const auto& d : Current(r)) {
        if (d.id == id) {
            return d.driver;
        }
    }
    return nullptr;
}

ScopedDriverSet::ScopedDriverSet(std::vector<std::shared_ptr<const AcmDriver>> drivers) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    previous_ = std::move(r.drivers);
    r.drivers = Register(r, std::move(drivers));
    ++r.generation;
}

ScopedDriverSet::~ScopedDriverSet() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The old set returns with its old ids. If none had been made, the next reader runs the maker.
    // Nested scopes must therefore end in reverse order.
    r.drivers = std::move(previous_);
    ++r.generation;
}

} // namespace sonabrix
