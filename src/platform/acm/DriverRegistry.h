// The drivers installed in the codec service, in enumeration order. The host installs the
// drivers it comes with (the library's built-in codecs) once per process, as a maker of the
// set that runs on first use; tests replace the whole set for a scope.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/acm/AcmDriver.h"

namespace sonabrix {

struct RegisteredDriver {
    HACMDRIVERID id;
    std::shared_ptr<const AcmDriver> driver;
};

using DriverMaker = std::function<std::vector<std::shared_ptr<const AcmDriver>>()>;

// Sets what makes the installed drivers on first use; the first maker installed stays, later
// calls change nothing. Until one is installed the service has no drivers.
void InstallDriverMaker(DriverMaker maker);

// A snapshot of the installed drivers, safe to use from any thread.
std::vector<RegisteredDriver> InstalledDrivers();

// The snapshot with the number of its set: the number changes whenever the set does, so what
// was built from one snapshot is still good while the number is the same.
struct DriverSet {
    uint64_t generation = 0;
    std::vector<RegisteredDriver> drivers;
};
DriverSet CurrentDriverSet();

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
    // Nothing when the set replaced had not been made yet.
    std::optional<std::vector<RegisteredDriver>> previous_;
};

} // namespace sonabrix
