/*
 * Encodes PCM into ADPCM blocks a group at a time, each block owning two neighbouring lanes: its
 * two channels in stereo, or two rival codings of the same samples in mono. Encode takes a group
 * through Fill, which lays samples into rows_, Search, which leaves the winning pair, step and
 * codes in outcome_ and codes_, and WriteBlock, which packs them. That order is needed because
 * every group reuses these members. Remember then saves the last frames for the next call, so
 * consecutive calls must carry consecutive audio unless Reset comes between.
 */
#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"

#include <algorithm>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix::msadpcm {
namespace {

// The largest step a block header holds.
constexpr int32_t kMaxHeaderDelta = 32767;
// Any smaller error replaces it under the strict comparison in KeepIfCloser.
constexpr uint64_t kNoError = std::numeric_limits<uint64_t>::max();

bool Searchable(const CoefficientPair& pair) {
    return pair.first != -32768 || pair.second != -32768;
}

int16_t SampleAt(std::span<const uint8_t> pcm, std::size_t index) {
    return static_cast<int16_t>(ReadLE16(pcm, 2 * index));
}

} // namespace

// Needs a record that passes CanEncode, since an empty candidates_ would make count - 1 wrap in
// PrepareTrial, and at least two samples per block for codeCount_. The kernels are held by
// reference and must outlive the encoder.
MsAdpcmBlockEncoder::MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels,
                                         EncoderQuality quality)
    : format_(std::move(format)), kernels_(kernels), quality_(quality),
      codeCount_(format_.samplesPerBlock - 2u), rows_(kWarmup + format_.samplesPerBlock),
      how_(codeCount_), laneCodes_(kSearchLanes * codeCount_), codes_(kSearchLanes * codeCount_),
      before_(kWarmup * format_.channels),
      silence_(2u * format_.channels * format_.samplesPerBlock) {
    // From here on a candidate is a position in candidates_, not a predictor index: if pair 2 of
    // four is unsearchable the list is 0, 1, 3, and candidate 2 is written to a block as 3.
    for (std::size_t i = 0; i < format_.coefficients.size(); ++i) {
        if (Searchable(format_.coefficients[i])) {
            candidates_.push_back(i);
        }
    }
    // Fast runs no trials. The tables hold candidates_.size() entries per unit, indexed by unit x
    // count + candidate.
    if (quality_ != EncoderQuality::Fast) {
        trialError_.resize(kSearchLanes * candidates_.size());
        trialDelta_.resize(kSearchLanes * candidates_.size());
    }
}

bool MsAdpcmBlockEncoder::CanEncode(const MsAdpcmFormat& format) {
    return std::any_of(format.coefficients.begin(), format.coefficients.end(), Searchable);
}

// Expands the square of 256 x[n] - c1 x[n - 1] - c2 x[n - 2] into six sums, so that a candidate
// costs the same whatever the block length. Three sums come from the kernel; b, c and f follow
// from them by swapping end terms. For samples 1, 2, 3, 4, a is 9 + 16 = 25, b is 25 - 16 + 4 = 13
// and c is 13 - 9 + 1 = 5.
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

namespace {

// The lowest of score(0) ... score(count - 1), and the next lowest, the lower index first
// among equals; with one candidate, that one twice.
template <class Score> std::array<std::size_t, 2> BestTwo(std::size_t count, Score score) {
    std::array<std::size_t, 2> pick{};
    using Value = decltype(score(0));
    std::array<Value, 2> least = {std::numeric_limits<Value>::max(),
                                  std::numeric_limits<Value>::max()};
    for (std::size_t i = 0; i < count; ++i) {
        const Value r = score(i);
        // The former best drops to second place. Scores 5, 3, 4 take pick from {0, 0} to {1, 0} to
        // {1, 2}; strict comparisons keep the lower index on a tie.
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

} // namespace

// Stereo lanes hold different channels and are ranked apart. Mono lanes hold the same samples, so
// one ranking of the even lane supplies both picks.
std::array<std::size_t, 2> MsAdpcmBlockEncoder::Choose(std::size_t j) const {
    const std::size_t count = candidates_.size();
    if (format_.channels == 2) {
        return {BestTwo(count, [&](std::size_t i) { return Residual(i, 2 * j); })[0],
                BestTwo(count, [&](std::size_t i) { return Residual(i, 2 * j + 1); })[0]};
    }
    return BestTwo(count, [&](std::size_t i) { return Residual(i, 2 * j); });
}

std::array<std::size_t, 2> MsAdpcmBlockEncoder::ChooseByTrial(std::size_t j) const {
    const std::size_t count = candidates_.size();
    const auto errors = [&](std::size_t unit) {
        return [this, count, unit](std::size_t i) { return trialError_[unit * count + i]; };
    };
    if (format_.channels == 2) {
        return {BestTwo(count, errors(2 * j))[0], BestTwo(count, errors(2 * j + 1))[0]};
    }
    return BestTwo(count, errors(2 * j));
}

void MsAdpcmBlockEncoder::Encode(std::span<const uint8_t> pcm, std::span<uint8_t> blocks) {
    const std::size_t count = blocks.size() / format_.blockAlign;
    if (count == 0) {
        // Returns with streamStart_ still set, so a call too short for a block does not use up the
        // start.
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
    // Comes after the loop because Fill reads before_ wherever a warm-up reaches back past this
    // call's pcm.
    Remember(pcm.first(count * format_.channels * format_.samplesPerBlock * 2u));
    streamStart_ = false;
}

void MsAdpcmBlockEncoder::Fill(std::span<const uint8_t> pcm, std::size_t first, std::size_t count) {
    const std::size_t channels = format_.channels;
    const std::size_t blockBytes = silence_.size();
    PcmBlocks blocks;
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        // The kernels take a full set of lanes: 20 blocks go as 8, 8 and 4, the last group padded
        // with silence whose results are never written.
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
            // Counts at from the start of before_, with pcm following it. For stereo blocks of 20
            // frames, block 1 starts at 40 and back is 64: warm-up frames 0 to 11 come from
            // before_, 12 to 31 from pcm.
            rows_[w][lane] = j >= count ? 0 : at >= back ? SampleAt(pcm, at - back) : before_[at];
        }
    }
}

void MsAdpcmBlockEncoder::Search(bool streamStart) {
    std::array<std::array<std::size_t, 2>, kBlocksAtOnce> picks{};
    if (quality_ == EncoderQuality::Best) {
        TryPairs(streamStart, true);
        // The trial trellis has already filled outcome_ and codes_, so no second pass is needed.
        return;
    }
    const bool byTrial = quality_ == EncoderQuality::Default;
    if (byTrial) {
        TryPairs(streamStart, false);
    } else {
        kernels_.correlate(std::span<const SampleRow>(rows_).subspan(kWarmup), sums_);
    }
    for (std::size_t j = 0; j < kBlocksAtOnce; ++j) {
        picks[j] = byTrial ? ChooseByTrial(j) : Choose(j);
    }
    TrellisOfChoices(picks, streamStart);
}

// Shared by the Fast and Best searches. The kernel advances greedy_.delta as it codes, so what it
// leaves after the warm-up rows is the step sought.
void MsAdpcmBlockEncoder::SettleSteps(const std::vector<SampleRow>& rows, LanePairs pairs,
                                      bool streamStart,
                                      std::span<const std::size_t, kSearchLanes> block,
                                      LaneValues& delta) {
    // Where each lane's pair's greedy coding of the frames before, from the smallest step, ends.
    greedy_.pairs = pairs;
    greedy_.delta.fill(kMinDelta);
    kernels_.greedy(std::span<const SampleRow>(rows).first(kWarmup), greedy_);
    delta = StartingSteps(greedy_.delta, streamStart, block);
}

LaneValues MsAdpcmBlockEncoder::StartingSteps(const LaneValues& settled, bool streamStart,
                                              std::span<const std::size_t, kSearchLanes> block) {
    LaneValues delta{};
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const bool first = streamStart && block[lane] == 0;
        // The decoder reads the header's step as signed 16 bits: 40000 would come back as -25536.
        delta[lane] = first ? kMinDelta : std::min(settled[lane], kMaxHeaderDelta);
    }
    return delta;
}

void MsAdpcmBlockEncoder::KeepIfCloser(std::size_t unit, std::size_t candidate, std::size_t lane,
                                       const TrellisLanes& trellis) {
    Outcome& o = outcome_[unit];
    // A tie keeps the earlier lane or candidate.
    if (trellis.error[lane] >= o.error) {
        return;
    }
    // The step goes into the block header, so the trellis kernel must leave delta at the value it
    // started from.
    o = {candidate, trellis.delta[lane], trellis.error[lane]};
    // Copied at once because the next trellis run overwrites laneCodes_.
    std::copy_n(laneCodes_.begin() + static_cast<std::ptrdiff_t>(lane * codeCount_), codeCount_,
                codes_.begin() + static_cast<std::ptrdiff_t>(unit * codeCount_));
}

void MsAdpcmBlockEncoder::TrellisOfChoices(
    std::span<const std::array<std::size_t, 2>, kBlocksAtOnce> picks, bool streamStart) {
    std::array<std::size_t, kSearchLanes> block{};
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const CoefficientPair& pair = format_.coefficients[candidates_[picks[lane / 2][lane % 2]]];
        trellis_.pairs.first[lane] = pair.first;
        trellis_.pairs.second[lane] = pair.second;
        block[lane] = lane / 2;
        outcome_[lane].error = kNoError;
    }
    if (quality_ == EncoderQuality::Default) {
        // The steps the trials of these pairs started from.
        const std::size_t mono = format_.channels == 1 ? 1 : 0;
        for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
            // Mono trials are stored under the even lane. With 7 candidates, lane 5 with pick 3
            // reads entry 4 x 7 + 3 = 31; stereo leaves the lane number alone.
            trellis_.delta[lane] =
                trialDelta_[(lane & ~mono) * candidates_.size() + picks[lane / 2][lane % 2]];
        }
    } else {
        SettleSteps(rows_, trellis_.pairs, streamStart, block, trellis_.delta);
    }
    kernels_.trellis(std::span<const SampleRow>(rows_).subspan(kWarmup), trellis_, how_,
                     laneCodes_);
    // Mono: the lane whose trellis came closer.
    const std::size_t mono = format_.channels == 1 ? 1 : 0;
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        // In mono, lanes 4 and 5 both compete for unit 4, and 5 wins only when strictly closer.
        KeepIfCloser(lane & ~mono, picks[lane / 2][lane % 2], lane, trellis_);
    }
}

void MsAdpcmBlockEncoder::PrepareTrial(Trial& trial, std::size_t group) const {
    const bool stereo = format_.channels == 2;
    const std::size_t count = candidates_.size();
    for (std::size_t k = 0; k < kSearchLanes; ++k) {
        // Stereo: the group's candidate on every lane; mono: two candidates, on the even lanes
        // and on the odd, which hold the same samples. A lane past the last candidate repeats
        // it, and counts for nothing.
        const std::size_t candidate = stereo ? group : 2 * group + k % 2;
        // Checked before the clamp below: with five mono candidates, group 2 tries number 4 on
        // even lanes, while 5 on odd lanes is invalid and repeats 4.
        trial.valid[k] = candidate < count;
        trial.unit[k] = stereo ? k : k & ~std::size_t{1};
        trial.candidate[k] = std::min(candidate, count - 1);
        trial.block[k] = k / 2;
        const CoefficientPair& pair = format_.coefficients[candidates_[trial.candidate[k]]];
        trial.lanes.pairs.first[k] = pair.first;
        trial.lanes.pairs.second[k] = pair.second;
    }
}

void MsAdpcmBlockEncoder::TryPairs(bool streamStart, bool trellis) {
    const std::size_t count = candidates_.size();
    const std::size_t groups = format_.channels == 2 ? count : (count + 1) / 2;
    for (auto& o : outcome_) {
        o.error = kNoError;
    }
    const auto coded = std::span<const SampleRow>(rows_).subspan(kWarmup);
    if (trellis) {
        Trial& t = trials_[0];
        for (std::size_t group = 0; group < groups; ++group) {
            PrepareTrial(t, group);
            SettleSteps(rows_, t.lanes.pairs, streamStart, t.block, t.lanes.delta);
            kernels_.trellis(coded, t.lanes, how_, laneCodes_);
            for (std::size_t k = 0; k < kSearchLanes; ++k) {
                if (t.valid[k]) {
                    KeepIfCloser(t.unit[k], t.candidate[k], k, t.lanes);
                }
            }
        }
        return;
    }
    // Greedy trials two groups at a time, the last three together rather than one alone.
    const auto warmup = std::span<const SampleRow>(rows_).first(kWarmup);
    for (std::size_t group = 0; group < groups;) {
        // Seven groups run as 2, 2 and 3, five as 2 and 3; a lone one occurs only when there is
        // just one in all.
        const std::size_t many = groups - group == 3 ? 3 : std::min<std::size_t>(2, groups - group);
        const std::array<std::span<const SampleRow>, kMaxGreedySets> warmups = {warmup, warmup,
                                                                                warmup};
        const std::array<std::span<const SampleRow>, kMaxGreedySets> rows = {coded, coded, coded};
        std::array<GreedyLanes*, kMaxGreedySets> lanes{};
        for (std::size_t k = 0; k < many; ++k) {
            Trial& t = trials_[k];
            PrepareTrial(t, group + k);
            t.greedy.pairs = t.lanes.pairs;
            t.greedy.delta.fill(kMinDelta);
            lanes[k] = &t.greedy;
        }
        // The warm-ups side by side, then the blocks from the steps they settle.
        kernels_.greedyMany(std::span(warmups).first(many), std::span(lanes).first(many));
        const auto each = [&](auto&& keep) {
            for (std::size_t k = 0; k < many; ++k) {
                Trial& t = trials_[k];
                for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
                    if (t.valid[lane]) {
                        keep(t, lane, t.unit[lane] * count + t.candidate[lane]);
                    }
                }
            }
        };
        for (std::size_t k = 0; k < many; ++k) {
            Trial& t = trials_[k];
            t.greedy.delta = StartingSteps(t.greedy.delta, streamStart, t.block);
        }
        // Saved before the second run, which moves delta on from these starting steps; the Default
        // trellis must begin from the same ones.
        each([&](const Trial& t, std::size_t lane, std::size_t at) {
            trialDelta_[at] = t.greedy.delta[lane];
        });
        kernels_.greedyMany(std::span(rows).first(many), std::span(lanes).first(many));
        each([&](const Trial& t, std::size_t lane, std::size_t at) {
            trialError_[at] = t.greedy.error[lane];
        });
        group += many;
    }
}

void MsAdpcmBlockEncoder::WriteBlock(std::size_t j, std::span<uint8_t> block) const {
    const std::size_t channels = format_.channels;
    // Clears what the codes leave untouched, such as bytes past the last code.
    std::fill(block.begin(), block.end(), uint8_t{0});
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t lane = 2 * j + c;
        const Outcome& o = outcome_[lane];
        block[c] = static_cast<uint8_t>(candidates_[o.candidate]);
        WriteLE16(block, channels + 2 * c, static_cast<uint16_t>(o.delta));
        // Frame 1 is the newer sample and comes first in the header; the decoder outputs frame 0
        // before it.
        WriteLE16(block, 3 * channels + 2 * c, static_cast<uint16_t>(rows_[kWarmup + 1][lane]));
        WriteLE16(block, 5 * channels + 2 * c, static_cast<uint16_t>(rows_[kWarmup][lane]));
    }
    // High nibble first; stereo frames fill a byte each, mono samples pair up.
    const auto out = block.subspan(format_.HeaderBytes());
    const std::size_t count = codeCount_;
    const auto first = std::span<const uint8_t>(codes_).subspan(2 * j * count, count);
    if (channels == 2) {
        const auto second = std::span<const uint8_t>(codes_).subspan((2 * j + 1) * count, count);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<uint8_t>(first[i] << 4 | second[i]);
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        out[i / 2] = static_cast<uint8_t>(first[i] << 4 | first[i + 1]);
    }
    // Five codes fill two bytes in the loop, and the fifth takes the high nibble of out[2], where
    // ExpandMono looks for it.
    if (count % 2 == 1) {
        out[count / 2] = static_cast<uint8_t>(first[count - 1] << 4);
    }
}

void MsAdpcmBlockEncoder::Remember(std::span<const uint8_t> pcm) {
    const std::size_t channels = format_.channels;
    const std::size_t frames = pcm.size() / (2 * channels);
    // Short input brings fewer fresh frames than kWarmup: 20 new ones move kept frames 20 to 31 to
    // the front and land at 12 to 31. With 32 or more, nothing old survives.
    const std::size_t fresh = std::min(frames, kWarmup);
    // The frames kept move to the front, the last of pcm follow them.
    std::copy(before_.begin() + static_cast<std::ptrdiff_t>(fresh * channels), before_.end(),
              before_.begin());
    for (std::size_t i = 0; i < fresh * channels; ++i) {
        before_[(kWarmup - fresh) * channels + i] = SampleAt(pcm, (frames - fresh) * channels + i);
    }
}

} // namespace sonabrix::msadpcm
