/*
 * Converts a window's PCM to the rate and depth of the samples further down the conversion path.
 * ShapeFor decides whether such a step is needed and to which format, Open sets up the stream for
 * it, and Shape is then called block by block, the last time with end set. Input the stream has
 * not consumed is carried from one call to the next.
 */
#include "control/WindowShaper.h"

#include <algorithm>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The source bytes whose output bound is the room of one drain call; the drain goes on call
// after call until the stream gives nothing.
constexpr uint32_t kProbeBytes = 65536;

bool IsSamples(std::span<const uint8_t> record) {
    const uint16_t tag = EffectiveFormatTag(record);
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
}

} // namespace

// Searches from the end of the path for the last record of linear or float samples, passing over
// coded ones. A step is needed if the rate differs, or if dither is wanted and bits are lost. From
// 24 to 16 bits at one rate that gives a format with dither and nothing without; from 48000 to
// 44100 it gives one either way.
std::optional<AudioFormat> WindowShaper::ShapeFor(const AudioFormat& pcm,
                                                  const std::vector<std::vector<uint8_t>>& path,
                                                  bool dither) {
    const auto last = std::find_if(path.rbegin(), path.rend(),
                                   [](const std::vector<uint8_t>& r) { return IsSamples(r); });
    if (last == path.rend() || last->size() < kWaveFormatSize) {
        return std::nullopt;
    }
    AudioFormat to = AudioFormat::FromRecord(*last);
    const bool resamples = pcm.rate != to.rate;
    const bool dithers = dither && to.bits < pcm.bits;
    return resamples || dithers ? std::optional(std::move(to)) : std::nullopt;
}

// Gives null both when the stream cannot be opened and when it cannot tell its output bound, since
// draining needs a known room.
std::unique_ptr<WindowShaper> WindowShaper::Open(const AudioFormat& from, const AudioFormat& to,
                                                 const StreamSettings& settings) {
    auto stream = AcmStream::Open(from.Record(), to.Record(), settings).stream;
    if (!stream) {
        return nullptr;
    }
    const auto room = stream->DestinationBound(kProbeBytes);
    if (!room) {
        return nullptr;
    }
    return std::make_unique<WindowShaper>(std::move(stream), *room);
}

WindowShaper::WindowShaper(std::unique_ptr<AcmStream> stream, uint32_t drainBytes)
    : stream_(std::move(stream)), drainBytes_(drainBytes) {}

// The bytes returned lie in output_ and hold only until the next call, which clears it.
std::span<const uint8_t> WindowShaper::Shape(std::span<const uint8_t> pcm, bool end) {
    input_.insert(input_.end(), pcm.begin(), pcm.end());
    output_.clear();
    std::size_t used = 0;
    for (;;) {
        const auto left = std::span<const uint8_t>(input_).subspan(used);
        // With no input left there is nothing to ask a bound for, yet the stream may still hold
        // output, so the drain room is used.
        const auto bound = left.empty()
                               ? std::optional(drainBytes_)
                               : stream_->DestinationBound(static_cast<uint32_t>(left.size()));
        const std::size_t at = output_.size();
        output_.resize(at + std::max(bound.value_or(drainBytes_), drainBytes_));
        const Transfer t = stream_->Convert(left, std::span(output_).subspan(at),
                                            {.start = !started_, .end = end});
        started_ = true;
        used += t.consumed;
        // Cut back to what was produced, so the next round's output follows without a gap.
        output_.resize(at + t.produced);
        // Mid-stream one call takes every whole block; at the end, calls go on until the
        // stream gives nothing more.
        if (!end || (t.consumed == 0 && t.produced == 0)) {
            break;
        }
    }
    // What was not consumed moves to the front for the next block: of 10 bytes with 8 taken, 2
    // wait there.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
    return output_;
}

} // namespace sonabrix
