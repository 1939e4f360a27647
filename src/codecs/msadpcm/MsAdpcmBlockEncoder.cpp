#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"

#include <algorithm>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix::msadpcm {
namespace {

// The largest step a block header holds.
constexpr int32_t kMaxHeaderDelta = 32767;

bool Searchable(const CoefficientPair& pair) {
    return pair.first != -32768 || pair.second != -32768;
}

int16_t SampleAt(std::span<const uint8_t> pcm, std::size_t index) {
    return static_cast<int16_t>(ReadLE16(pcm, 2 * index));
}

} // namespace

MsAdpcmBlockEncoder::MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels)
    : format_(std::move(format)), kernels_(kernels), codeCount_(format_.samplesPerBlock - 2u),
      rows_(kWarmup + format_.samplesPerBlock), how_(codeCount_), codes_(kSearchLanes * codeCount_),
      before_(kWarmup * format_.channels),
      silence_(2u * format_.channels * format_.samplesPerBlock) {
    for (std::size_t i = 0; i < format_.coefficients.size(); ++i) {
        if (Searchable(format_.coefficients[i])) {
            candidates_.push_back(i);
        }
    }
}

bool MsAdpcmBlockEncoder::CanEncode(const MsAdpcmFormat& format) {
    return std::any_of(format.coefficients.begin(), format.coefficients.end(), Searchable);
}

double MsAdpcmBlockEncoder::Residual(std::size_t candidate, std::size_t lane) const {
    const CoefficientPair& pair = format_.coefficients[candidates_[candidate]];
    const double c1 = pair.first;
    const double c2 = pair.second;
    // The sums of x[n - 1] and x[n - 2] terms are those of x[n] shifted, but for the ends.
    const auto x = [&](std::size_t n) { return static_cast<double>(rows_[kWarmup + n][lane]); };
    const std::size_t last = format_.samplesPerBlock - 1u;
    const auto a = static_cast<double>(sums_.zero[lane]);
    const double b = a - x(last) * x(last) + x(1) * x(1);
    const double c = b - x(last - 1) * x(last - 1) + x(0) * x(0);
    const auto d = static_cast<double>(sums_.one[lane]);
    const auto e = static_cast<double>(sums_.two[lane]);
    const double f = d - x(last) * x(last - 1) + x(1) * x(0);
    return 65536 * a + c1 * c1 * b + c2 * c2 * c - 512 * c1 * d - 512 * c2 * e + 2 * c1 * c2 * f;
}

std::array<std::size_t, 2> MsAdpcmBlockEncoder::Choose(std::size_t j) const {
    std::array<std::size_t, 2> pick{};
    if (format_.channels == 2) {
        for (std::size_t k = 0; k < 2; ++k) {
            double least = Residual(0, 2 * j + k);
            for (std::size_t i = 1; i < candidates_.size(); ++i) {
                const double r = Residual(i, 2 * j + k);
                if (r < least) {
                    pick[k] = i;
                    least = r;
                }
            }
        }
        return pick;
    }
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::array<double, 2> least = {kNone, kNone};
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
        const double r = Residual(i, 2 * j);
        if (r < least[0]) {
            pick = {i, pick[0]};
            least = {r, least[0]};
        } else if (r < least[1]) {
            pick[1] = i;
            least[1] = r;
        }
    }
    return pick;
}

void MsAdpcmBlockEncoder::Encode(std::span<const uint8_t> pcm, std::span<uint8_t> blocks) {
    const std::size_t count = blocks.size() / format_.blockAlign;
    if (count == 0) {
        return;
    }
    if (streamStart_) {
        // Before the stream's first frame its first frame stands in.
        for (std::size_t i = 0; i < before_.size(); ++i) {
            before_[i] = SampleAt(pcm, i % format_.channels);
        }
    }
    for (std::size_t first = 0; first < count; first += kBlocksAtOnce) {
        const std::size_t group = std::min(kBlocksAtOnce, count - first);
        Fill(pcm, first, group);
        Search(streamStart_ && first == 0);
        for (std::size_t j = 0; j < group; ++j) {
            WriteBlock(j, blocks.subspan((first + j) * format_.blockAlign, format_.blockAlign));
        }
    }
    Remember(pcm.first(count * format_.channels * format_.samplesPerBlock * 2u));
    streamStart_ = false;
}

void MsAdpcmBlockEncoder::Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count) {
    const std::size_t channels = format_.channels;
    const std::size_t blockBytes = silence_.size();
    PcmBlocks blocks;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        blocks[j] = j < count ? pcm.subspan((first + j) * blockBytes, blockBytes) : silence_;
    }
    kernels_.lay(blocks, channels, std::span(rows_).subspan(kWarmup));
    // The warm-up's frames before this call's pcm come from those kept.
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const std::size_t j = lane / 2;
        const std::size_t start =
            (first + j) * format_.samplesPerBlock * channels + lane % channels;
        for (std::size_t w = 0; w < kWarmup; ++w) {
            const std::size_t at = start + w * channels;
            const std::size_t back = kWarmup * channels;
            rows_[w][lane] = j >= count ? 0 : at >= back ? SampleAt(pcm, at - back) : before_[at];
        }
    }
}

void MsAdpcmBlockEncoder::Search(bool streamStart) {
    const auto block = std::span<const SampleRow>(rows_).subspan(kWarmup);
    kernels_.correlate(block, sums_);
    for (std::size_t j = 0; j < kBlocksAtOnce; ++j) {
        const auto pick = Choose(j);
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t lane = 2 * j + k;
            const CoefficientPair& pair = format_.coefficients[candidates_[pick[k]]];
            chosen_[lane] = pick[k];
            trellis_.pairs.first[lane] = pair.first;
            trellis_.pairs.second[lane] = pair.second;
        }
    }
    // Each lane's step: where its pair's greedy coding of the frames before, from the smallest
    // step, ends.
    warmup_.pairs = trellis_.pairs;
    warmup_.delta.fill(kMinDelta);
    kernels_.greedy(std::span<const SampleRow>(rows_).first(kWarmup), warmup_);
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const bool first = streamStart && lane < 2;
        trellis_.delta[lane] = first ? kMinDelta : std::min(warmup_.delta[lane], kMaxHeaderDelta);
    }
    kernels_.trellis(block, trellis_, how_, codes_);
}

void MsAdpcmBlockEncoder::WriteBlock(std::size_t j, std::span<uint8_t> block) const {
    const std::size_t channels = format_.channels;
    // Mono: the lane whose trellis came closer.
    const std::size_t lane0 =
        2 * j + (channels == 1 && trellis_.error[2 * j + 1] < trellis_.error[2 * j] ? 1 : 0);
    std::fill(block.begin(), block.end(), uint8_t{0});
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t lane = lane0 + c;
        block[c] = static_cast<uint8_t>(candidates_[chosen_[lane]]);
        WriteLE16(block, channels + 2 * c, static_cast<uint16_t>(trellis_.delta[lane]));
        WriteLE16(block, 3 * channels + 2 * c, static_cast<uint16_t>(rows_[kWarmup + 1][lane]));
        WriteLE16(block, 5 * channels + 2 * c, static_cast<uint16_t>(rows_[kWarmup][lane]));
    }
    // High nibble first; stereo frames fill a byte each, mono samples pair up.
    const auto out = block.subspan(format_.HeaderBytes());
    const std::size_t count = codeCount_;
    const auto first = std::span<const uint8_t>(codes_).subspan(lane0 * count, count);
    if (channels == 2) {
        const auto second = std::span<const uint8_t>(codes_).subspan((lane0 + 1) * count, count);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<uint8_t>(first[i] << 4 | second[i]);
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        out[i / 2] = static_cast<uint8_t>(first[i] << 4 | first[i + 1]);
    }
    if (count % 2 == 1) {
        out[count / 2] = static_cast<uint8_t>(first[count - 1] << 4);
    }
}

void MsAdpcmBlockEncoder::Remember(std::span<const uint8_t> pcm) {
    const std::size_t channels = format_.channels;
    const std::size_t frames = pcm.size() / (2 * channels);
    const std::size_t fresh = std::min(frames, kWarmup);
    // The frames kept move to the front, the last of pcm follow them.
    std::copy(before_.begin() + static_cast<std::ptrdiff_t>(fresh * channels), before_.end(),
              before_.begin());
    for (std::size_t i = 0; i < fresh * channels; ++i) {
        before_[(kWarmup - fresh) * channels + i] = SampleAt(pcm, (frames - fresh) * channels + i);
    }
}

} // namespace sonabrix::msadpcm
