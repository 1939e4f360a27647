// A source read once from its start to its end, such as a pipe: what cSonabrix::OpenStream
// takes where there is no file to open by name. The control reads it forward only, never
// seeking, and no further than the WAV form it holds says.
#pragma once

#include <cstdint>
#include <span>

#include <sonabrix/Export.h>

namespace sonabrix {

class SONABRIX_API SourceStream {
public:
    virtual ~SourceStream() = default;
    // Reads the next bytes into `destination`: how many (fewer than asked only where the stream
    // has no more at the moment or has ended), 0 at its end, -1 when reading failed.
    virtual int64_t Read(std::span<uint8_t> destination) = 0;
};

} // namespace sonabrix
