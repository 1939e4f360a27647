/*
 * Encodes PCM into IMA ADPCM blocks by searching several blocks and channels side by side, one
 * channel of one block per lane. For each group, Fill lays the samples out by lane, Search runs
 * the kernel of the chosen quality and traces its decisions back into codes_, and WriteBlock reads
 * samples_, startIndex_ and codes_. The next group reuses all three, so this order must hold. Each
 * lane's samples are preceded by kWarmup earlier ones, taken from the same call or from the
 * history that Remember keeps between calls.
 */
#include "codecs/ima/ImaAdpcmBlockEncoder.h"

#include <algorithm>
#include <cstddef>

namespace sonabrix {
namespace {

int16_t SampleAt(std::span<const uint8_t> pcm, std::size_t index) {
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)));
}

} // namespace

ImaAdpcmBlockEncoder::ImaAdpcmBlockEncoder(const ImaAdpcmFormat& format, EncoderQuality quality,
                                           const ima::SearchKernels& kernels)
    : format_(format), kernels_(kernels), quality_(quality),
      blocksPerGroup_(ima::kSearchLanes / format.channels),
      samples_(kWarmup + format.samplesPerBlock), codes_(format.samplesPerBlock),
      history_(kWarmup * format.channels) {
    // Only the decision rows of the chosen quality get memory; Search switches on the same
    // quality_ and must use the matching array.
    switch (quality_) {
    case EncoderQuality::Fast:
        how_.resize(samples_.size());
        break;
    case EncoderQuality::Default:
        narrowHow_.resize(samples_.size());
        break;
    case EncoderQuality::Best:
        wideHow_.resize(samples_.size());
        break;
    }
}

// The size of blocks sets how many whole blocks are written, and pcm must hold PcmBlockBytes for
// each. The last group may be smaller than blocksPerGroup_.
void ImaAdpcmBlockEncoder::Encode(std::span<const uint8_t> pcm, std::span<uint8_t> blocks) {
    const std::size_t count = blocks.size() / format_.blockAlign;
    for (std::size_t first = 0; first < count; first += blocksPerGroup_) {
        const std::size_t group = std::min(blocksPerGroup_, count - first);
        Fill(pcm, first, group);
        Search();
        for (std::size_t j = 0; j < group; ++j) {
            WriteBlock(j * format_.channels,
                       blocks.subspan((first + j) * format_.blockAlign, format_.blockAlign));
        }
    }
    // Comes after the loop, since Fill reads the history as the frames before this whole call.
    Remember(pcm.first(count * format_.PcmBlockBytes()));
}

void ImaAdpcmBlockEncoder::Fill(std::span<const uint8_t> pcm, std::size_t first,
                                std::size_t count) {
    const std::size_t channels = format_.channels;
    const std::size_t n = format_.samplesPerBlock;
    const auto history = static_cast<std::ptrdiff_t>(historyFrames_);
    for (std::size_t j = 0; j < blocksPerGroup_; ++j) {
        const auto start = static_cast<std::ptrdiff_t>((first + j) * n);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t lane = j * channels + c;
            if (j >= count) {
                // Lanes without a block are zeroed so that the search does not run on the previous
                // group's samples.
                for (auto& row : samples_) {
                    row[lane] = 0;
                }
                continue;
            }
            // Frames before this call come from the history; before those, the earliest
            // frame there is stands in, so that a stream's first block stays at index 0.
            for (std::size_t w = 0; w < kWarmup; ++w) {
                const std::ptrdiff_t at = start - static_cast<std::ptrdiff_t>(kWarmup - w);
                int16_t x = 0;
                if (at >= 0) {
                    x = SampleAt(pcm, static_cast<std::size_t>(at) * channels + c);
                } else if (history > 0) {
                    // Held frames sit at the end of history_. With 3 held, at = -1 gives frame 2,
                    // the newest, in slot kWarmup - 1; at = -5 is clamped to frame 0, the oldest,
                    // in slot kWarmup - 3.
                    const auto frame = static_cast<std::size_t>(std::max(history + at, {}));
                    x = history_[(frame + kWarmup - historyFrames_) * channels + c];
                } else {
                    x = SampleAt(pcm, c);
                }
                samples_[w][lane] = x;
            }
            const std::size_t base = static_cast<std::size_t>(start) * channels + c;
            for (std::size_t t = 0; t < n; ++t) {
                samples_[kWarmup + t][lane] = SampleAt(pcm, base + t * channels);
            }
        }
    }
}

void ImaAdpcmBlockEncoder::Search() {
    switch (quality_) {
    case EncoderQuality::Fast:
        kernels_.search(samples_, kWarmup, how_, startIndex_);
        TraceBack();
        return;
    case EncoderQuality::Default:
        kernels_.narrowBeam(samples_, kWarmup, narrowHow_, startIndex_);
        TraceBeam<ima::kNarrowBeam>(narrowHow_);
        return;
    case EncoderQuality::Best:
        kernels_.wideBeam(samples_, kWarmup, wideHow_, startIndex_);
        TraceBeam<ima::kWideBeam>(wideHow_);
        return;
    }
}

// Follows the path from the last sample back, because each entry names only its predecessor.
// Starting at place 0 relies on the kernel leaving the path to keep there. Sample 0 is stored
// whole in the header and needs no code, so the walk stops at sample 1.
template <std::size_t Width>
void ImaAdpcmBlockEncoder::TraceBeam(std::span<const ima::BeamHowRow<Width>> how) {
    std::array<unsigned, ima::kSearchLanes> place{};
    for (std::size_t k = format_.samplesPerBlock - 1; k > 0; --k) {
        const auto& row = how[kWarmup + k];
        for (std::size_t lane = 0; lane < ima::kSearchLanes; ++lane) {
            const unsigned choice = row[place[lane]][lane];
            codes_[k - 1][lane] = static_cast<uint8_t>(choice & 0x0F);
            // The bits above the code are the place in the row before: 0x25 is code 5 reached from
            // place 2.
            place[lane] = choice >> 4;
        }
    }
}

void ImaAdpcmBlockEncoder::TraceBack() {
    // All lanes side by side: each step of one lane waits for its last.
    std::array<unsigned, ima::kSearchLanes> path{};
    for (std::size_t k = format_.samplesPerBlock - 1; k > 0; --k) {
        const ima::HowRow& how = how_[kWarmup + k];
        for (std::size_t lane = 0; lane < ima::kSearchLanes; ++lane) {
            // Each lane packs one byte per path: 0x1305 on path 1 gives 0x13, code 3 reached from
            // path 1, and on path 0 gives 0x05, code 5 reached from path 0.
            const auto choice = static_cast<unsigned>(how[lane] >> (8 * path[lane]));
            codes_[k - 1][lane] = static_cast<uint8_t>(choice & 0x0F);
            path[lane] = (choice >> 4) & 1;
        }
    }
}

void ImaAdpcmBlockEncoder::WriteBlock(std::size_t lane0, std::span<uint8_t> block) const {
    const std::size_t channels = format_.channels;
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t lane = lane0 + c;
        const auto first = static_cast<uint16_t>(samples_[kWarmup][lane]);
        block[4 * c] = static_cast<uint8_t>(first);
        block[4 * c + 1] = static_cast<uint8_t>(first >> 8);
        block[4 * c + 2] = static_cast<uint8_t>(startIndex_[lane]);
        block[4 * c + 3] = 0;
        // Groups of 8 codes per channel, two to a byte, the earlier in the low nibble; sample k's
        // code is code k - 1.
        for (std::size_t k = 0; k + 1 < format_.samplesPerBlock; k += 2) {
            // In stereo, codes 10 and 11 of channel 1 go to byte (1 + 1) * 8 + 4 + 1 = 21.
            const std::size_t at = (k / 8 + 1) * 4 * channels + 4 * c + (k % 8) / 2;
            block[at] = static_cast<uint8_t>(codes_[k][lane] | codes_[k + 1][lane] << 4);
        }
    }
}

void ImaAdpcmBlockEncoder::Remember(std::span<const uint8_t> pcm) {
    const std::size_t channels = format_.channels;
    const std::size_t frames = pcm.size() / (2 * channels);
    const std::size_t fresh = std::min(frames, kWarmup);
    // A call of kWarmup frames or more replaces the whole history; a shorter one keeps up to
    // kWarmup - fresh older frames in front of its own.
    const std::size_t kept = std::min(historyFrames_, kWarmup - fresh);
    // The history's latest frames move to the front of the kept part, the fresh ones after.
    std::copy_n(history_.end() - static_cast<std::ptrdiff_t>(kept * channels), kept * channels,
                history_.begin() +
                    static_cast<std::ptrdiff_t>((kWarmup - fresh - kept) * channels));
    for (std::size_t i = 0; i < fresh * channels; ++i) {
        history_[(kWarmup - fresh) * channels + i] = SampleAt(pcm, (frames - fresh) * channels + i);
    }
    historyFrames_ = kept + fresh;
}

} // namespace sonabrix
