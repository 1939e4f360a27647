// The sample reader on arbitrary bytes handed in by a host: opening, reading each sample type to
// the end in spans of several sizes, seeking forward, back and past the end, and reading again.
// What it hands out are whole frames, never more than the span holds, the same frames at the
// same position whatever the type.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/SampleReader.h>

#include "Require.h"

namespace {

using sonabrix::fuzz::Require;

// Spans of these many samples, in turn: some shorter than a frame, few a multiple of one.
constexpr std::array<std::size_t, 4> kSpans = {1, 7, 512, 4099};
// Decoding stops here: a header may claim hours that a small input does not hold, but a codec
// may still make many frames of few bytes.
constexpr int64_t kMostFrames = 1 << 20;

template <typename T> int64_t ReadToEnd(sonabrix::SampleReader& reader, std::size_t first) {
    const int64_t start = reader.Position();
    std::vector<T> samples;
    for (std::size_t i = first; reader.Position() - start < kMostFrames; ++i) {
        // Every other span holds a frame more, however many channels a frame has.
        samples.assign(kSpans[i % kSpans.size()] + (i % 2 != 0 ? reader.Channels() : 0u), T{});
        const int64_t before = reader.Position();
        const std::size_t frames = reader.Read(std::span(samples));
        Require(frames * reader.Channels() <= samples.size(), "Read stays inside the span");
        Require(reader.Position() == before + static_cast<int64_t>(frames),
                "the position moves by the frames handed out");
        if (frames == 0 && samples.size() >= reader.Channels()) {
            break;
        }
    }
    return reader.Position() - start;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        sonabrix::SampleReader reader(sonabrix::MemoryBytes(std::span(data, size)));
        Require(reader.Channels() > 0 && reader.Rate() > 0, "an opened file has its shape");
        const int64_t frames = ReadToEnd<int16_t>(reader, size);
        reader.Seek(0);
        Require(ReadToEnd<double>(reader, 1) == frames, "every type gives the same frames");
        reader.Seek(static_cast<int64_t>(frames / 2));
        ReadToEnd<float>(reader, 2);
        reader.Seek(static_cast<int64_t>(frames / 3));
        ReadToEnd<int32_t>(reader, 3);
        reader.Seek(frames + 10);
        std::array<int16_t, 64> after{};
        Require(reader.Read(std::span(after)) == 0, "nothing past the end");
    } catch (const sonabrix::AutomationError&) {
        // Refused with the library's error: what bad input is to get.
    }
    return 0;
}
