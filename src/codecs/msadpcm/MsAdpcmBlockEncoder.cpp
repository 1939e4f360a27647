/*
 * Encodes 16-bit PCM into Microsoft ADPCM blocks, several at a time, with two search lanes to a
 * block. For each group of blocks Fill lays out the samples with a warm-up before them, Search
 * tries the usable coefficient pairs greedily and refines the picks with a trellis, and WriteBlock
 * packs the result. These steps hand data on through shared members, so their order is fixed and
 * an encoder serves one stream at a time. Remember keeps the last frames as warm-up for the next
 * call.
 */
#include "codecs/msadpcm/MsAdpcmBlockEncoder.h"

#include <algorithm>
#include <limits>

#include "platform/Bytes.h"

namespace sonabrix::msadpcm {
namespace {

constexpr uint64_t kNoError = std::numeric_limits<uint64_t>::max();

// With both samples at -32768 this pair brings the predictor sum to 2 x 2^30 = 2^31, one more than
// a signed 32-bit value holds.
bool Searchable(const CoefficientPair& pair) {
    return pair.first != -32768 || pair.second != -32768;
}

// A pair whose coefficients are whole multiples of 256 predicts a whole number: decoders that
// divide the prediction by 256 and those that shift it right by 8 then agree.
bool Exact(const CoefficientPair& pair) {
    // The pair (512, -256) predicts 2 x s1 - s2 with no remainder. With (460, -208) a sum of -4
    // can occur, which division makes 0 and a shift makes -1. Searchable is asked too because
    // -32768 is itself a multiple of 256.
    return Searchable(pair) && pair.first % 256 == 0 && pair.second % 256 == 0;
}

// The paths the trellis keeps at each quality.
std::size_t PathsAt(EncoderQuality quality) {
    switch (quality) {
    case EncoderQuality::Fast:
        return 4;
    case EncoderQuality::Default:
        return 8;
    case EncoderQuality::Best:
        return kMaxPaths;
    }
    return 8;
}

int16_t SampleAt(std::span<const uint8_t> pcm, std::size_t index) {
    return static_cast<int16_t>(ReadLE16(pcm, 2 * index));
}

} // namespace

// The block header carries the first two frames, so there are two codes fewer than frames, and
// samplesPerBlock must be at least 2. The initialisers read format_ because format has been moved
// from.
MsAdpcmBlockEncoder::MsAdpcmBlockEncoder(MsAdpcmFormat format, const SearchKernels& kernels,
                                         EncoderQuality quality)
    : format_(std::move(format)), kernels_(kernels), paths_(PathsAt(quality)),
      codeCount_(format_.samplesPerBlock - 2u), rows_(kWarmup + format_.samplesPerBlock),
      how_(paths_ * codeCount_), laneCodes_(kSearchLanes * codeCount_),
      codes_(kSearchLanes * codeCount_), before_(kWarmup * format_.channels),
      silence_(2u * format_.channels * format_.samplesPerBlock) {
    // Only pairs that every decoder decodes alike, where the record has one.
    const auto& pairs = format_.coefficients;
    // One exact pair is enough to drop the others: of (256, 0), (512, -256) and (460, -208) only
    // the first two stay.
    const bool exact = std::any_of(pairs.begin(), pairs.end(), Exact);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (exact ? Exact(pairs[i]) : Searchable(pairs[i])) {
            candidates_.push_back(i);
        }
    }
    trialError_.resize(kSearchLanes * candidates_.size());
    trialDelta_.resize(kSearchLanes * candidates_.size());
}

// Must hold for a format before it is encoded: without a searchable pair candidates_ is empty, and
// TrellisOfChoices would index into it.
bool MsAdpcmBlockEncoder::CanEncode(const MsAdpcmFormat& format) {
    return std::any_of(format.coefficients.begin(), format.coefficients.end(), Searchable);
}

namespace {

// The lowest of score(0) ... score(count - 1), and the next lowest, the lower index first
// among equals; with one candidate, that one twice.
template <class Score> std::array<std::size_t, 2> BestTwo(std::size_t count, Score score) {
    // Scores 5, 3, 3, 9 give {1, 2}: index 1 pushes index 0 to second place, then the equal 3 at
    // index 2 replaces it.
    std::array<std::size_t, 2> pick{};
    using Value = decltype(score(0));
    std::array<Value, 2> least = {std::numeric_limits<Value>::max(),
                                  std::numeric_limits<Value>::max()};
    for (std::size_t i = 0; i < count; ++i) {
        const Value r = score(i);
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

// Stereo gives each channel its own best pair. Mono has one channel, so the block's two lanes take
// the best and the second best pair for the same samples.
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

// pcm must hold samplesPerBlock frames for each whole block that fits in blocks. With no room for
// a block nothing changes, so a stream start stays pending.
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
    // Done after the loop, since Fill still reads the previous call's frames from before_.
    Remember(pcm.first(count * format_.channels * format_.samplesPerBlock * 2u));
    streamStart_ = false;
}

// Places past count get silence so that the kernels work on full lanes; Encode does not write
// those blocks out.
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
        // Counted in samples from kWarmup frames before pcm. For the call's first block it is just
        // the channel's offset, so the whole warm-up comes from before_; later blocks take theirs
        // from pcm as far as it reaches back.
        const std::size_t start =
            (first + j) * format_.samplesPerBlock * channels + lane % channels;
        for (std::size_t w = 0; w < kWarmup; ++w) {
            const std::size_t at = start + w * channels;
            const std::size_t back = kWarmup * channels;
            rows_[w][lane] = j >= count ? 0 : at >= back ? SampleAt(pcm, at - back) : before_[at];
        }
    }
}

// The trials come first: ChooseByTrial reads the errors they leave, and the trellis starts from
// the steps they settled.
void MsAdpcmBlockEncoder::Search(bool streamStart) {
    TryPairs(streamStart);
    std::array<std::array<std::size_t, 2>, kBlocksAtOnce> picks{};
    for (std::size_t j = 0; j < kBlocksAtOnce; ++j) {
        picks[j] = ChooseByTrial(j);
    }
    TrellisOfChoices(picks);
}

// The settled step is capped because the header stores it in 16 bits. The stream's first block has
// only copies of its first frame as warm-up, so it starts at kMinDelta instead.
LaneValues MsAdpcmBlockEncoder::StartingSteps(const LaneValues& settled, bool streamStart,
                                              std::span<const std::size_t, kSearchLanes> block) {
    LaneValues delta{};
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const bool first = streamStart && block[lane] == 0;
        delta[lane] = first ? kMinDelta : std::min(settled[lane], kMaxHeaderDelta);
    }
    return delta;
}

// On a tie the earlier lane stays, which in mono holds the trial's better pair. Codes and outcome
// are replaced together, so that the header matches the codes.
void MsAdpcmBlockEncoder::KeepIfCloser(std::size_t unit, std::size_t candidate, std::size_t lane,
                                       const TrellisLanes& trellis) {
    Outcome& o = outcome_[unit];
    if (trellis.error[lane] >= o.error) {
        return;
    }
    o = {candidate, trellis.delta[lane], trellis.error[lane]};
    std::copy_n(laneCodes_.begin() + static_cast<std::ptrdiff_t>(lane * codeCount_), codeCount_,
                codes_.begin() + static_cast<std::ptrdiff_t>(unit * codeCount_));
}

void MsAdpcmBlockEncoder::TrellisOfChoices(
    std::span<const std::array<std::size_t, 2>, kBlocksAtOnce> picks) {
    // Used to clear the low lane bit in mono: lanes 4 and 5 both map to unit 4. In stereo the mask
    // changes nothing and lane 5 stays unit 5.
    const std::size_t mono = format_.channels == 1 ? 1 : 0;
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
        const std::size_t candidate = picks[lane / 2][lane % 2];
        const CoefficientPair& pair = format_.coefficients[candidates_[candidate]];
        trellis_.pairs.first[lane] = pair.first;
        trellis_.pairs.second[lane] = pair.second;
        // From the step the trial of this pair settled.
        trellis_.delta[lane] = trialDelta_[(lane & ~mono) * candidates_.size() + candidate];
        // Without this reset an outcome of the previous group could win in KeepIfCloser.
        outcome_[lane].error = kNoError;
    }
    kernels_.trellis(std::span<const SampleRow>(rows_).subspan(kWarmup), paths_, trellis_, how_,
                     laneCodes_);
    // Mono: the lane whose trellis came closer.
    for (std::size_t lane = 0; lane < kSearchLanes; ++lane) {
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
        // Mono with three candidates: group 1 puts candidate 2 on the even lanes and 3 on the odd.
        // There is no 3, so the odd lanes run 2 again, marked not valid.
        trial.valid[k] = candidate < count;
        trial.unit[k] = stereo ? k : k & ~std::size_t{1};
        trial.candidate[k] = std::min(candidate, count - 1);
        trial.block[k] = k / 2;
        const CoefficientPair& pair = format_.coefficients[candidates_[trial.candidate[k]]];
        trial.greedy.pairs.first[k] = pair.first;
        trial.greedy.pairs.second[k] = pair.second;
    }
}

void MsAdpcmBlockEncoder::TryPairs(bool streamStart) {
    const std::size_t count = candidates_.size();
    const std::size_t groups = format_.channels == 2 ? count : (count + 1) / 2;
    const auto coded = std::span<const SampleRow>(rows_).subspan(kWarmup);
    // Greedy trials two groups at a time, the last three together rather than one alone.
    const auto warmup = std::span<const SampleRow>(rows_).first(kWarmup);
    for (std::size_t group = 0; group < groups;) {
        // Seven groups run as 2, 2 and 3, five as 2 and 3.
        const std::size_t many = groups - group == 3 ? 3 : std::min<std::size_t>(2, groups - group);
        const std::array<std::span<const SampleRow>, kMaxGreedySets> warmups = {warmup, warmup,
                                                                                warmup};
        const std::array<std::span<const SampleRow>, kMaxGreedySets> rows = {coded, coded, coded};
        std::array<GreedyLanes*, kMaxGreedySets> lanes{};
        for (std::size_t k = 0; k < many; ++k) {
            Trial& t = trials_[k];
            PrepareTrial(t, group + k);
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
        // Stored before the next kernel call, which runs on the same lanes and may move delta on:
        // the trellis needs the step the block starts with, not the one it ends on.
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
    // Bytes that the codes do not reach stay zero.
    std::fill(block.begin(), block.end(), uint8_t{0});
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t lane = 2 * j + c;
        const Outcome& o = outcome_[lane];
        block[c] = static_cast<uint8_t>(candidates_[o.candidate]);
        WriteLE16(block, channels + 2 * c, static_cast<uint16_t>(o.delta));
        // The second frame's sample is stored ahead of the first's. In stereo the steps are at
        // bytes 2 and 4, these samples at 6 and 8, the first frame's at 10 and 12.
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
    // Three codes a, b, c take two bytes: ab, then c with a zero low nibble.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        out[i / 2] = static_cast<uint8_t>(first[i] << 4 | first[i + 1]);
    }
    if (count % 2 == 1) {
        out[count / 2] = static_cast<uint8_t>(first[count - 1] << 4);
    }
}

// before_ holds kWarmup frames, oldest first. If pcm brings two fewer than that, the two newest
// kept frames move to the front and the new ones follow; if it brings kWarmup or more, all the old
// ones are replaced.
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
