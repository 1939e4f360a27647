// The sampler chunk, "smpl": the sample's pitch and timing and its loops.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fileio/ChunkBytes.h"
#include "fileio/WavMetadata.h"

namespace sonabrix {

// Nothing, with `why` set, for a body shorter than its fixed fields or one whose loop count
// claims more loops than it holds.
std::optional<Sampler> ParseSampler(const ChunkFields& body, std::string& why);
std::vector<uint8_t> SamplerBody(const Sampler& sampler);

} // namespace sonabrix
