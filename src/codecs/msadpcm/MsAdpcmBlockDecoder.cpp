#include "codecs/msadpcm/MsAdpcmBlockDecoder.h"

#include <algorithm>
#include <array>

namespace sonabrix::msadpcm {
namespace {

// One channel's decoder state within a block.
struct Channel {
    int32_t coefficient1 = 0;
    int32_t coefficient2 = 0;
    int32_t delta = 0;
    int32_t sample1 = 0; // the newer of the two last samples
    int32_t sample2 = 0;
    int32_t keep = -1; // 0 for a channel decoded as silence

    int32_t Expand(uint8_t nibble) {
        // 64 bits: a record may carry any 16-bit coefficients.
        const auto sum = int64_t{sample1} * coefficient1 + int64_t{sample2} * coefficient2;
        const int32_t signedNibble = (nibble ^ 8) - 8;
        const int64_t predicted = sum / 256 + int64_t{signedNibble} * delta;
        const auto sample = static_cast<int32_t>(std::clamp<int64_t>(predicted, -32768, 32767));
        sample2 = sample1;
        sample1 = sample;
        delta = NextDelta(delta, nibble);
        return sample & keep;
    }
};

int32_t ReadS16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

void WriteS16(std::span<uint8_t> b, std::size_t at, int32_t v) {
    const auto u = static_cast<uint16_t>(v);
    b[at] = static_cast<uint8_t>(u);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
}

// Mono: two samples a byte, the high nibble first. The state stays in locals, off memory.
void ExpandMono(Channel s, std::span<const uint8_t> codes, std::size_t samples,
                std::span<uint8_t> out) {
    for (std::size_t i = 0; i < samples / 2; ++i) {
        const uint8_t byte = codes[i];
        WriteS16(out, 4 * i, s.Expand(static_cast<uint8_t>(byte >> 4)));
        WriteS16(out, 4 * i + 2, s.Expand(static_cast<uint8_t>(byte & 15)));
    }
    if (samples % 2 == 1) {
        WriteS16(out, 2 * (samples - 1), s.Expand(static_cast<uint8_t>(codes[samples / 2] >> 4)));
    }
}

// Stereo: one frame a byte, the left channel in the high nibble.
void ExpandStereo(Channel left, Channel right, std::span<const uint8_t> codes, std::size_t frames,
                  std::span<uint8_t> out) {
    for (std::size_t i = 0; i < frames; ++i) {
        const uint8_t byte = codes[i];
        WriteS16(out, 4 * i, left.Expand(static_cast<uint8_t>(byte >> 4)));
        WriteS16(out, 4 * i + 2, right.Expand(static_cast<uint8_t>(byte & 15)));
    }
}

} // namespace

MsAdpcmBlockDecoder::MsAdpcmBlockDecoder(MsAdpcmFormat format) : format_(std::move(format)) {}

void MsAdpcmBlockDecoder::Decode(std::span<const uint8_t> block, std::span<uint8_t> pcm) const {
    const std::size_t frames = format_.FramesIn(block.size());
    if (frames == 0) {
        return;
    }
    const std::size_t channels = format_.channels;
    std::array<Channel, 2> state;
    for (std::size_t c = 0; c < channels; ++c) {
        Channel& s = state[c];
        const uint8_t predictor = block[c];
        if (predictor < format_.coefficients.size()) {
            s.coefficient1 = format_.coefficients[predictor].first;
            s.coefficient2 = format_.coefficients[predictor].second;
        } else {
            s.keep = 0;
        }
        s.delta = ReadS16(block, channels + 2 * c);
        s.sample1 = ReadS16(block, 3 * channels + 2 * c);
        s.sample2 = ReadS16(block, 5 * channels + 2 * c);
        // The block's first two samples are the header's, the older first.
        WriteS16(pcm, 2 * c, s.sample2 & s.keep);
        WriteS16(pcm, 2 * (channels + c), s.sample1 & s.keep);
    }
    const auto codes = block.subspan(format_.HeaderBytes());
    const auto out = pcm.subspan(4 * channels);
    if (channels == 1) {
        ExpandMono(state[0], codes, frames - 2, out);
    } else {
        ExpandStereo(state[0], state[1], codes, frames - 2, out);
    }
}

} // namespace sonabrix::msadpcm
