// A folder of the fuzz process's own on the disk, for the targets whose code under test writes
// real files; it is removed when the process exits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace sonabrix::fuzz {

const std::filesystem::path& ScratchFolder();

// Writes `bytes` as the scratch folder's file `name` and returns its path.
std::string WriteScratchFile(const std::string& name, std::span<const uint8_t> bytes);

} // namespace sonabrix::fuzz
