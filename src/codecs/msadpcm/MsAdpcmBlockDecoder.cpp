/*
 * Turns ADPCM blocks into 16-bit PCM by two routes that must give the same bytes. Decode takes one
 * block, whole or cut short, reads its header into a Channel per channel and expands the codes
 * nibble by nibble. DecodeBlocks has Place load blocks into lane groups, runs the LaneDecoder once
 * the places are full, and leaves to Decode the blocks Place refuses. The groups refer to the
 * caller's buffers, so a placed block's output is complete only after the lanes have run.
 */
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

    // Adds the signed nibble times the step to the prediction from the last two samples, then
    // moves the history and the step on, so calls must follow stream order. With coefficients 256
    // and 0, sample1 100, delta 16 and nibble 15 the sample is 25600 / 256 - 16 = 84.
    int32_t Expand(uint8_t nibble) {
        // 64 bits: a record may carry any 16-bit coefficients.
        const auto sum = int64_t{sample1} * coefficient1 + int64_t{sample2} * coefficient2;
        // Sign-extends four bits: 0 to 7 stay, 8 to 15 become -8 to -1, as 9 gives 1 - 8 = -7.
        const int32_t signedNibble = (nibble ^ 8) - 8;
        const int64_t predicted = sum / 256 + int64_t{signedNibble} * delta;
        const auto sample = static_cast<int32_t>(std::clamp<int64_t>(predicted, -32768, 32767));
        sample2 = sample1;
        sample1 = sample;
        delta = NextDelta(delta, nibble);
        // As a mask, -1 passes the sample and 0 clears it. A silent channel needs this, for its
        // zero coefficients still leave nibble times step in the sample.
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
    // An odd last sample sits alone in a high nibble: of 5 samples the loop takes 4 from two
    // bytes, and the fifth comes from codes[2].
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

// Two 16-bit values in one lane, the first in the low half.
constexpr int32_t LanePair(int32_t first, int32_t second) {
    // Without the mask a negative first value's sign bits would overwrite the second: -1 and 2
    // must give 0x0002FFFF.
    return static_cast<int32_t>((static_cast<uint32_t>(first) & 0xFFFF) |
                                (static_cast<uint32_t>(second) << 16));
}

// The one coefficient pair whose sum can reach 2^31, when both samples are -32768 too.
constexpr int32_t kWidePair = LanePair(-32768, -32768);

} // namespace

MsAdpcmBlockDecoder::MsAdpcmBlockDecoder(MsAdpcmFormat format, LaneDecoder lanes)
    : format_(std::move(format)), lanes_(lanes) {}

void MsAdpcmBlockDecoder::Decode(std::span<const uint8_t> block, std::span<uint8_t> pcm) const {
    const std::size_t frames = format_.FramesIn(block.size());
    // Below, two header frames are written and 2 is taken from this unsigned count, so any count
    // but zero has to be at least 2.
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
        // Header fields are grouped by kind, not by channel: in stereo the predictors are bytes 0
        // and 1, the steps start at 2 and 4, the newer samples at 6 and 8, the older at 10 and 12.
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

void MsAdpcmBlockDecoder::DecodeBlocks(std::span<const uint8_t> blocks,
                                       std::span<uint8_t> pcm) const {
    const std::size_t blockBytes = format_.blockAlign;
    const std::size_t pcmBytes = 2u * format_.channels * format_.samplesPerBlock;
    const std::size_t count = blocks.size() / blockBytes;
    const std::size_t places = kLaneGroups * kDecodeLanes / format_.channels;
    const std::size_t frames = format_.samplesPerBlock - 2u;
    std::array<LaneGroup, kLaneGroups> groups;
    std::size_t placed = 0;
    std::size_t last = 0; // the last block placed
    for (std::size_t b = 0; b < count; ++b) {
        const auto block = blocks.subspan(b * blockBytes, blockBytes);
        const auto out = pcm.subspan(b * pcmBytes, pcmBytes);
        if (lanes_ == nullptr || !Place(block, out, groups, placed)) {
            Decode(block, out);
            continue;
        }
        last = b;
        if (++placed == places) {
            lanes_(groups, format_.channels, frames);
            placed = 0;
        }
    }
    if (placed == 0) {
        return;
    }
    // The rest in one group when they fit; the free places repeat the last block, the same
    // frames again to the same bytes.
    const std::size_t perGroup = places / kLaneGroups;
    // If a group held 8 blocks, 3 left over would run as one group with 5 repeats, while 9 would
    // need every group filled.
    const std::size_t used = placed <= perGroup ? 1 : kLaneGroups;
    for (; placed < used * perGroup; ++placed) {
        Place(blocks.subspan(last * blockBytes, blockBytes), pcm.subspan(last * pcmBytes, pcmBytes),
              groups, placed);
    }
    // Groups past used may still hold spans of an earlier batch and must stay out.
    lanes_(std::span(groups).first(used), format_.channels, frames);
}

bool MsAdpcmBlockDecoder::Place(std::span<const uint8_t> block, std::span<uint8_t> pcm,
                                std::span<LaneGroup, kLaneGroups> groups, std::size_t place) const {
    const std::size_t channels = format_.channels;
    std::array<int32_t, 2> pairs{};
    // All channels are checked before anything is written, so a refusal leaves the group and pcm
    // untouched.
    for (std::size_t c = 0; c < channels; ++c) {
        const uint8_t predictor = block[c];
        if (predictor >= format_.coefficients.size()) {
            return false;
        }
        const CoefficientPair pair = format_.coefficients[predictor];
        pairs[c] = LanePair(pair.first, pair.second);
        // Two products of -32768 by -32768 add up to 2^31, one more than a signed 32-bit lane
        // holds; Decode sums in 64 bits.
        if (pairs[c] == kWidePair) {
            return false;
        }
    }
    const std::size_t perGroup = kDecodeLanes / channels;
    LaneGroup& group = groups[place / perGroup];
    const std::size_t slot = place % perGroup;
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t lane = slot * channels + c;
        const int32_t sample1 = ReadS16(block, 3 * channels + 2 * c);
        const int32_t sample2 = ReadS16(block, 5 * channels + 2 * c);
        group.coefficients[lane] = pairs[c];
        // The newer sample shares the low half with the first coefficient, pairing them as Expand
        // does.
        group.samples[lane] = LanePair(sample1, sample2);
        group.delta[lane] = ReadS16(block, channels + 2 * c);
        WriteS16(pcm, 2 * c, sample2);
        WriteS16(pcm, 2 * (channels + c), sample1);
    }
    group.codes[slot] = block.subspan(format_.HeaderBytes());
    group.pcm[slot] = pcm.subspan(4 * channels);
    return true;
}

} // namespace sonabrix::msadpcm
