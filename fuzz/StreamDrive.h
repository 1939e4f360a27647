// A conversion stream driven as the engine and the writer drive theirs: the data offered in
// windows of a chosen size with BLOCKALIGN, START on the first call and END once the window holds
// the rest, until a call with END gives nothing. Each call's source lies in a buffer of its
// exact size, so a read past it is caught; the lengths a call reports used must stay inside the
// buffers offered.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/acm/Acm.h"

namespace sonabrix::fuzz {

struct Pass {
    std::vector<uint8_t> output;
    bool drained = false; // false when the call or output limit was reached first
};

// Work per input is bounded: upsampling a short input to a high rate is legitimately large.
inline constexpr std::size_t kMaxPassOutput = std::size_t{16} << 20;

// One conversion call with its flags: through a handle (its header prepared, converted and
// unprepared again) or straight to a stream the core opened.
using StreamCall = std::function<MMRESULT(ACMSTREAMHEADER&, uint32_t)>;
StreamCall HandleCall(HACMSTREAM has);

// Converts `data` through the open stream into a destination buffer of `destinationBytes`;
// a window that gives nothing grows, so blocks larger than a window are reached.
Pass DriveStream(const StreamCall& call, std::span<const uint8_t> data, std::size_t windowBytes,
                 std::size_t destinationBytes);

} // namespace sonabrix::fuzz
