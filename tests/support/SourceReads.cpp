/*
 * Drains a source into one vector through a single reused block, keeping also what the last,
 * non-Ok read delivered; a negative count adds nothing.
 */
#include "SourceReads.h"

#include <algorithm>

namespace sonabrix::test {

std::vector<uint8_t> ReadToEnd(cSoundSTRM& source, std::size_t block) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(block);
    for (;;) {
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::max(delivered, 0));
        if (status != SourceStatus::Ok) {
            return all;
        }
    }
}

} // namespace sonabrix::test
