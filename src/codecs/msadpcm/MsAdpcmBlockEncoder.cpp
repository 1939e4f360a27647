#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"

#include <algorithm>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix::msadpcm {
namespace {

// The largest step a block header holds.
constexpr int32_t kMaxHeaderDelta = 32767;
// The pairs are tried on this many samples of the block: enough to rank them as the whole
// block would, at an eighth of the cost in a large block.
constexpr std::size_t kTrialSamples = 256;

bool Searchable(const CoefficientPair& pair) {
    return pair.first != -32768 || pair.second != -32768;
}

int32_t ReadS16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

} // namespace

MsAdpcmBlockEncoder::MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels)
    : format_(std::move(format)), kernels_(kernels) {
    for (std::size_t i = 0; i < format_.coefficients.size(); ++i) {
        if (Searchable(format_.coefficients[i])) {
            candidates_.push_back(i);
        }
    }
    groupsPerChannel_ = (candidates_.size() + kSearchLanes - 1) / kSearchLanes;
    groups_.resize(groupsPerChannel_ * format_.channels);
    const std::size_t count = format_.samplesPerBlock - 2u;
    history_.resize(count * kSearchLanes);
    for (std::size_t c = 0; c < 2; ++c) {
        samples_[c].resize(format_.samplesPerBlock);
        nibbles_[c].resize(count);
    }
    for (std::size_t c = 0; c < format_.channels; ++c) {
        for (std::size_t g = 0; g < groupsPerChannel_; ++g) {
            TrialGroup& group = groups_[c * groupsPerChannel_ + g];
            // A group short of eight pairs repeats its last one.
            for (std::size_t l = 0; l < kSearchLanes; ++l) {
                const std::size_t k =
                    candidates_[std::min(g * kSearchLanes + l, candidates_.size() - 1)];
                group.coefficient1[l] = format_.coefficients[k].first;
                group.coefficient2[l] = format_.coefficients[k].second;
            }
            group.samples = std::span<const int32_t>(samples_[c]).subspan(2);
        }
    }
    Reset();
}

bool MsAdpcmBlockEncoder::CanEncode(const MsAdpcmFormat& format) {
    return std::any_of(format.coefficients.begin(), format.coefficients.end(), Searchable);
}

void MsAdpcmBlockEncoder::Reset() {
    delta_.fill(kMinDelta);
}

std::array<MsAdpcmBlockEncoder::Choice, 2>
MsAdpcmBlockEncoder::BestPairs(std::size_t channel) const {
    // With a single pair, the second stays the first's index: pair 0.
    constexpr Choice kNone{0, std::numeric_limits<uint64_t>::max()};
    std::array<Choice, 2> best = {kNone, kNone};
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const TrialGroup& group = groups_[channel * groupsPerChannel_ + i / kSearchLanes];
        const Choice c{i, group.error[i % kSearchLanes]};
        if (c.error < best[0].error) {
            best[1] = best[0];
            best[0] = c;
        } else if (c.error < best[1].error) {
            best[1] = c;
        }
    }
    return best;
}

void MsAdpcmBlockEncoder::Encode(std::span<const uint8_t> pcm, std::span<uint8_t> block) {
    const std::size_t channels = format_.channels;
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < format_.samplesPerBlock; ++i) {
            samples_[c][i] = ReadS16(pcm, 2 * (i * channels + c));
        }
        for (std::size_t g = 0; g < groupsPerChannel_; ++g) {
            TrialGroup& group = groups_[c * groupsPerChannel_ + g];
            group.sample1 = samples_[c][1];
            group.sample2 = samples_[c][0];
            group.delta = delta_[c];
        }
    }
    const std::size_t count = format_.samplesPerBlock - 2u;
    kernels_.trials(groups_, std::min(count, kTrialSamples));

    // Stereo: each channel's best pair. Mono: the best two pairs, the better trellis wins.
    std::array<std::size_t, 2> pair{};
    std::array<std::size_t, 2> channel{};
    if (channels == 2) {
        pair = {BestPairs(0)[0].pair, BestPairs(1)[0].pair};
        channel = {0, 1};
    } else {
        const auto best = BestPairs(0);
        pair = {best[0].pair, best[1].pair};
    }
    std::array<TrellisChain, 2> chains;
    for (std::size_t i = 0; i < 2; ++i) {
        const CoefficientPair& coefficients = format_.coefficients[candidates_[pair[i]]];
        const auto& x = samples_[channel[i]];
        chains[i].coefficient1 = coefficients.first;
        chains[i].coefficient2 = coefficients.second;
        chains[i].samples = std::span<const int32_t>(x).subspan(2);
        chains[i].sample1 = x[1];
        chains[i].sample2 = x[0];
        chains[i].delta = delta_[channel[i]];
        chains[i].nibbles = nibbles_[i];
    }
    kernels_.trellis(chains, count, history_);

    const std::size_t used = channels == 1 && chains[1].error < chains[0].error ? 1 : 0;
    const std::array<std::size_t, 2> written = {candidates_[pair[used]], candidates_[pair[1]]};
    const std::array<std::span<const uint8_t>, 2> codes = {nibbles_[used], nibbles_[1]};
    WriteBlock(block, std::span(written).first(channels), std::span(codes).first(channels));
    for (std::size_t c = 0; c < channels; ++c) {
        delta_[c] = std::min(chains[channels == 1 ? used : c].finalDelta, kMaxHeaderDelta);
    }
}

void MsAdpcmBlockEncoder::WriteBlock(std::span<uint8_t> block, std::span<const std::size_t> pairs,
                                     std::span<const std::span<const uint8_t>> nibbles) const {
    const std::size_t channels = format_.channels;
    std::fill(block.begin(), block.end(), uint8_t{0});
    for (std::size_t c = 0; c < channels; ++c) {
        block[c] = static_cast<uint8_t>(pairs[c]);
        WriteLE16(block, channels + 2 * c, static_cast<uint16_t>(delta_[c]));
        WriteLE16(block, 3 * channels + 2 * c, static_cast<uint16_t>(samples_[c][1]));
        WriteLE16(block, 5 * channels + 2 * c, static_cast<uint16_t>(samples_[c][0]));
    }
    // High nibble first; stereo frames fill a byte each, mono samples pair up.
    const auto codes = block.subspan(format_.HeaderBytes());
    const std::size_t count = format_.samplesPerBlock - 2u;
    if (channels == 2) {
        for (std::size_t i = 0; i < count; ++i) {
            codes[i] = static_cast<uint8_t>(nibbles[0][i] << 4 | nibbles[1][i]);
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        codes[i / 2] = static_cast<uint8_t>(nibbles[0][i] << 4 | nibbles[0][i + 1]);
    }
    if (count % 2 == 1) {
        codes[count / 2] = static_cast<uint8_t>(nibbles[0][count - 1] << 4);
    }
}

} // namespace sonabrix::msadpcm
