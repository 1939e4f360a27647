// The drivers installed in the codec service, in enumeration order. The built-in drivers are
// registered on first use; tests replace the whole set for a scope.
#pragma once

#include <memory>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

struct RegisteredDriver {
    HACMDRIVERID id;
    std::shared_ptr<const AcmDriver> driver;
};

// A snapshot of the installed drivers, safe to use from any thread.
std::vector<RegisteredDriver> InstalledDrivers();

// The driver of an id, or nullptr.
std::shared_ptr<const AcmDriver> FindDriver(HACMDRIVERID id);

// Replaces the installed drivers for the whole process until the scope ends.
class ScopedDriverSet {
public:
    explicit ScopedDriverSet(std::vector<std::shared_ptr<const AcmDriver>> drivers);
    ~ScopedDriverSet();
    ScopedDriverSet(const ScopedDriverSet&) = delete;
    ScopedDriverSet& operator=(const ScopedDriverSet&) = delete;

private:
    std::vector<RegisteredDriver> previous_;
};

} // namespace sonabrix
