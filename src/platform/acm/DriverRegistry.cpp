#include "platform/acm/DriverRegistry.h"

#include <mutex>

#include "codecs/BuiltInDrivers.h"

namespace sonabrix {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<RegisteredDriver> drivers;
    bool loaded = false;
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
        out.push_back({r.nextId++, std::move(d)});
    }
    return out;
}

// The current set, loading the built-in drivers on first use; the caller holds the lock.
std::vector<RegisteredDriver>& Current(Registry& r) {
    if (!r.loaded) {
        r.drivers = Register(r, MakeBuiltInDrivers());
        r.loaded = true;
    }
    return r.drivers;
}

} // namespace

std::vector<RegisteredDriver> InstalledDrivers() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return Current(r);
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
    previous_ = Current(r);
    r.drivers = Register(r, std::move(drivers));
}

ScopedDriverSet::~ScopedDriverSet() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.drivers = std::move(previous_);
}

} // namespace sonabrix
