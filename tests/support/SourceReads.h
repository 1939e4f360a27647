// Reading a source's data to its end, as the suites check what it hands out.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/cSoundSTRM.h"

namespace sonabrix::test {

// Every data byte the source hands out from where it stands, read in blocks of `block` bytes,
// until a read answers other than Ok.
std::vector<uint8_t> ReadToEnd(cSoundSTRM& source, std::size_t block = 1 << 16);

} // namespace sonabrix::test
