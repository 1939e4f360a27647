// The functions of libsoxr that the resampler calls, from the library loaded on first use (with
// the OpenMP runtime it links, which a copy or a codec without resampling never loads).
#pragma once

#include <soxr.h>
#include <string>

namespace sonabrix {

struct SoxrLibrary {
    decltype(&soxr_create) create = nullptr;
    decltype(&soxr_delete) destroy = nullptr;
    decltype(&soxr_process) process = nullptr;
    decltype(&soxr_clear) clear = nullptr;
    decltype(&soxr_io_spec) ioSpec = nullptr;
    decltype(&soxr_quality_spec) qualitySpec = nullptr;
    decltype(&soxr_runtime_spec) runtimeSpec = nullptr;
};

// libsoxr's functions, or nullptr when it cannot be loaded.
const SoxrLibrary* Soxr();
// Why libsoxr cannot be used, naming it; empty while it can.
const std::string& SoxrLibraryFailure();

} // namespace sonabrix
