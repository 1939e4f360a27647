// The PCM of an exact window brought to the output's rate (and to its depth, where dither takes
// it there) before the window cuts it. A resampler and a dither carry state from sample to
// sample: cut before them, a window starts and ends on a cold resampler and a dither noise of
// its own, up to thousands of LSB away from the same frames of the whole run. Run on the source
// around the window instead, they give the window what the whole run gives those frames; only
// the stages whose state does not carry (bits without dither, channels, the codec) follow the
// cut.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <sonabrix/AudioFormat.h>

#include "platform/acm/AcmStream.h"

namespace sonabrix {

class WindowShaper {
public:
    // The PCM the writer's conversion from `pcm` reshapes with state, given the records that
    // conversion goes through (the source's first): the last PCM (or float) before the codec,
    // when it has another rate than `pcm`, or fewer bits and `dither`; nothing when the window
    // may cut `pcm` as it is.
    static std::optional<AudioFormat>
    ShapeFor(const AudioFormat& pcm, const std::vector<std::vector<uint8_t>>& path, bool dither);
    // nullptr when no stream converts `from` to `to`. settings: the run's, as the writer's
    // stream would have them.
    static std::unique_ptr<WindowShaper> Open(const AudioFormat& from, const AudioFormat& to,
                                              const StreamSettings& settings);
    WindowShaper(std::unique_ptr<AcmStream> stream, uint32_t drainBytes);

    // The shaped PCM of the next block; at the end, with all the stream still holds. Valid
    // until the next call.
    std::span<const uint8_t> Shape(std::span<const uint8_t> pcm, bool end);
    // The records the shaping goes through, the source's first.
    const std::vector<std::vector<uint8_t>>& Formats() const { return stream_->Formats(); }

private:
    std::unique_ptr<AcmStream> stream_;
    uint32_t drainBytes_; // room for one call that drains the stream
    bool started_ = false;
    std::vector<uint8_t> input_; // what the stream left of the blocks so far, then the next
    std::vector<uint8_t> output_;
};

} // namespace sonabrix
