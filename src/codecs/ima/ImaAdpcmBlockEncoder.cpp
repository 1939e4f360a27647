#include "codecs/ima/ImaAdpcmBlockEncoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "codecs/ima/ImaAdpcmTables.h"

namespace sonabrix {
namespace {

// A path's state in one integer: the reconstructed sample from bit 14 up (signed), the step
// index in bits 7 to 13 and how the path got there: the path it came from (bit 4) and its last
// code (bits 0 to 3). A code's packed effect added to a state whose low 14 bits are clear gives
// the state the code leads to, its sample not yet clamped.
constexpr int kSampleShift = 14;
constexpr int kIndexShift = 7;
constexpr int32_t kLowBits = (1 << kSampleShift) - 1;
constexpr int32_t kIndexBits = 0x7F;
constexpr int32_t kHowBits = 0x1F;
constexpr int32_t kFromRunnerUp = 0x10;
// Costs saturate at 32 bits: a runner-up that far behind has lost anyway.
constexpr int64_t kMaxCost = 0xFFFFFFFF;

int32_t State(int32_t sample, int index) {
    return sample * (1 << kSampleShift) + (index << kIndexShift);
}

int32_t SampleOf(int32_t state) {
    return state >> kSampleShift;
}

// The state with its sample clamped to 16 bits, as the decoder clamps it.
int32_t Clamped(int32_t state) {
    const int32_t sample = SampleOf(state);
    if (sample > 32767 || sample < -32768) {
        return State(ima::ClampSample(sample), 0) | (state & kLowBits);
    }
    return state;
}

// Per step index a row of entries: what each code does, the magnitudes of the eight levels (then
// one above every sample), 4 x 65536 / step for an estimate by a multiply, and for each place a
// magnitude can fall between two levels (k + 1 between levels k and k + 1; 0 below the smallest,
// whose other side is the smallest level of the other sign; 8 above the largest, whose other
// side is the one below it) twice the magnitude halfway between them and, for either sign, the
// effects of the codes on both sides. A state's step index times the row size is where its row
// starts: the index bits of the state, as they stand.
constexpr std::size_t kRowSize = 128;
constexpr std::size_t kEffectAt = 0;
constexpr std::size_t kLevelAt = 16;
constexpr std::size_t kReciprocalAt = 25;
constexpr std::size_t kMiddleAt = 26;  // [k + 1]: twice the magnitude halfway between the two
constexpr std::size_t kBracketAt = 36; // [k + 1][negative][2]
using SearchTable = std::array<int32_t, (ima::kMaxStepIndex + 1) * kRowSize>;

constexpr SearchTable MakeSearchTable() {
    constexpr std::array<unsigned, 9> kBelow = {0, 0, 1, 2, 3, 4, 5, 6, 7};
    constexpr std::array<unsigned, 9> kAbove = {8, 1, 2, 3, 4, 5, 6, 7, 6};
    SearchTable table{};
    for (std::size_t index = 0; index <= ima::kMaxStepIndex; ++index) {
        const std::size_t row = index * kRowSize;
        const ima::ImaCodeTable::value_type& codes = ima::kCodeTable[index];
        for (unsigned code = 0; code < 16; ++code) {
            table[row + kEffectAt + code] = codes[code].difference * (1 << kSampleShift) +
                                            (codes[code].nextIndex << kIndexShift) +
                                            static_cast<int32_t>(code);
        }
        for (unsigned m = 0; m < 8; ++m) {
            table[row + kLevelAt + m] = codes[m].difference;
        }
        table[row + kLevelAt + 8] = 1 << 17;
        table[row + kReciprocalAt] = (4 << 16) / ima::kStepSizes[index];
        table[row + kMiddleAt] = 1 << 18;
        table[row + kMiddleAt + 8] = 1 << 18;
        for (std::size_t j = 1; j < 8; ++j) {
            table[row + kMiddleAt + j] = codes[j - 1].difference + codes[j].difference;
        }
        for (std::size_t j = 0; j < 9; ++j) {
            for (unsigned negative = 0; negative < 2; ++negative) {
                const std::size_t at = row + kBracketAt + j * 4 + negative * 2;
                table[at] = table[row + kEffectAt + (kBelow[j] ^ negative * 8)];
                table[at + 1] = table[row + kEffectAt + (kAbove[j] ^ negative * 8)];
            }
        }
    }
    return table;
}

alignas(256) constexpr SearchTable kSearch = MakeSearchTable();

std::size_t RowOf(int32_t state) {
    return static_cast<uint32_t>(state) & (kIndexBits << kIndexShift);
}
static_assert(kRowSize == 1 << kIndexShift);

// The best path and its runner-up over the samples of one channel of a block. The best path
// tries the two levels around each sample, the runner-up its nearest one by the usual estimate;
// the two cheapest distinct states go on.
class TwoPaths {
public:
    TwoPaths(int32_t sample, int index)
        : best_(State(sample, index)), second_(best_), secondCost_(kMaxCost) {}

    // Takes sample x; `how` receives how each path got to its new state.
    void Step(int32_t x, uint8_t* how) {
        const int32_t* r0 = &kSearch[RowOf(best_)];
        const int32_t delta0 = x - SampleOf(best_);
        const int32_t sign0 = delta0 >> 31;
        const int32_t mag0 = (delta0 ^ sign0) - sign0;
        // The estimate is off by at most one level either way; the levels settle it.
        const auto m0 = std::min<uint32_t>(
            (static_cast<uint32_t>(mag0) * static_cast<uint32_t>(r0[kReciprocalAt])) >> 16, 7);
        const std::size_t between = m0 + 1 - (mag0 < r0[kLevelAt + m0] ? 1u : 0u) +
                                    (mag0 >= r0[kLevelAt + m0 + 1] ? 1u : 0u);
        // The two codes around |delta|, the nearer first.
        const int32_t* around = r0 + kBracketAt + between * 4 + static_cast<std::size_t>(sign0 & 2);
        const int32_t base0 = best_ & ~kLowBits;
        const int32_t low = base0 + around[0];
        const int32_t high = base0 + around[1];
        const bool highNearer = 2 * mag0 >= r0[kMiddleAt + between];
        const int32_t a = Pick(highNearer, high, low);
        const int32_t b = low ^ high ^ a;

        const int32_t* r1 = &kSearch[RowOf(second_)];
        const int32_t delta1 = x - SampleOf(second_);
        const int32_t sign1 = delta1 >> 31;
        const auto mag1 = static_cast<uint32_t>((delta1 ^ sign1) - sign1);
        const uint32_t m1 =
            std::min<uint32_t>((mag1 * static_cast<uint32_t>(r1[kReciprocalAt])) >> 16, 7);
        const int32_t c =
            ((second_ & ~kLowBits) | kFromRunnerUp) + r1[m1 | static_cast<uint32_t>(sign1 & 8)];

        // A and B, the two levels around the sample, are never further from it than 65535, so
        // their squared errors fit 32 bits; C's cost saturates. A, being nearer than B, or C
        // leads; the cheaper of B and the other of A and C follows, unless it only repeats the
        // leader's state.
        const uint64_t keyA = Key(Squared(x - SampleOf(a)), a);
        const uint64_t keyB = Key(Squared(x - SampleOf(b)), b);
        const uint64_t keyC =
            Key(std::min<int64_t>(secondCost_ + Squared(x - SampleOf(c)), kMaxCost), c);
        const uint64_t lead = std::min(keyA, keyC);
        const uint64_t other = keyA ^ keyC ^ lead;
        const uint64_t follow = std::min(Distinct(other, lead), Distinct(keyB, lead));

        best_ = Clamped(StateOf(lead));
        second_ = Clamped(StateOf(follow));
        secondCost_ = static_cast<int64_t>((follow >> 32) - (lead >> 32));
        how[0] = static_cast<uint8_t>(lead & kHowBits);
        how[1] = static_cast<uint8_t>(follow & kHowBits);
    }

    // The step index the best path ends with.
    int FinalIndex() const { return (best_ >> kIndexShift) & kIndexBits; }

private:
    static int64_t Squared(int32_t e) { return int64_t{e} * e; }
    // A candidate as one key, its cost above its state, so that choosing is taking the minimum.
    static uint64_t Key(int64_t cost, int32_t state) {
        return static_cast<uint64_t>(cost) << 32 | static_cast<uint32_t>(state);
    }
    static int32_t StateOf(uint64_t key) {
        return static_cast<int32_t>(static_cast<uint32_t>(key));
    }
    // The key, or at the largest cost when its state only repeats the leader's.
    static uint64_t Distinct(uint64_t key, uint64_t lead) {
        const bool same = ((StateOf(key) ^ StateOf(lead)) >> kIndexShift) == 0;
        return key | (uint64_t{0} - same) << 32;
    }
    // y when c holds, else x, without a branch.
    static int32_t Pick(bool c, int32_t y, int32_t x) {
        return x ^ ((x ^ y) & -static_cast<int32_t>(c));
    }

    int32_t best_;
    int32_t second_;
    int64_t secondCost_; // the runner-up's squared error beyond the best path's
};

} // namespace

ImaAdpcmBlockEncoder::ImaAdpcmBlockEncoder(const ImaAdpcmFormat& format)
    : format_(format), samples_(std::size_t{format.samplesPerBlock} * format.channels),
      choices_(samples_.size() * 2) {}

void ImaAdpcmBlockEncoder::Encode(std::span<const uint8_t> pcm, std::span<uint8_t> block) {
    const std::size_t n = format_.samplesPerBlock;
    const auto sample = [&pcm](std::size_t at) {
        return static_cast<int16_t>(static_cast<uint16_t>(pcm[at] | (pcm[at + 1] << 8)));
    };
    if (format_.channels == 2) {
        for (std::size_t t = 0; t < n; ++t) {
            samples_[t] = sample(4 * t);
            samples_[n + t] = sample(4 * t + 2);
        }
    } else {
        for (std::size_t t = 0; t < n; ++t) {
            samples_[t] = sample(2 * t);
        }
    }
    const std::array<int, 2> headerIndex = stepIndex_;
    Search();
    WriteBlock(headerIndex, block);
}

void ImaAdpcmBlockEncoder::Search() {
    const std::size_t channels = format_.channels;
    const std::size_t n = format_.samplesPerBlock;
    std::array<TwoPaths, 2> paths = {TwoPaths(samples_[0], stepIndex_[0]),
                                     TwoPaths(channels == 2 ? samples_[n] : 0, stepIndex_[1])};
    const int16_t* x0 = samples_.data();
    uint8_t* how0 = choices_.data();
    // The two channels of stereo are searched together: their independent paths keep the
    // processor busy while each waits for its last choice.
    if (channels == 2) {
        const int16_t* x1 = x0 + n;
        uint8_t* how1 = how0 + n * 2;
        for (std::size_t t = 1; t < n; ++t) {
            paths[0].Step(x0[t], how0 + t * 2);
            paths[1].Step(x1[t], how1 + t * 2);
        }
    } else {
        for (std::size_t t = 1; t < n; ++t) {
            paths[0].Step(x0[t], how0 + t * 2);
        }
    }
    for (std::size_t c = 0; c < channels; ++c) {
        stepIndex_[c] = paths[c].FinalIndex();
    }
}

void ImaAdpcmBlockEncoder::WriteBlock(const std::array<int, 2>& headerIndex,
                                      std::span<uint8_t> block) const {
    const std::size_t channels = format_.channels;
    const std::size_t n = format_.samplesPerBlock;
    for (std::size_t c = 0; c < channels; ++c) {
        const auto first = static_cast<uint16_t>(samples_[c * n]);
        block[4 * c] = static_cast<uint8_t>(first);
        block[4 * c + 1] = static_cast<uint8_t>(first >> 8);
        block[4 * c + 2] = static_cast<uint8_t>(headerIndex[c]);
        block[4 * c + 3] = 0;
    }
    // Back from the last sample along each channel's best path, the channels side by side (each
    // step waits for the last), two codes to a byte: sample t's code is code t - 1 of the block.
    std::array<unsigned, 2> path{};
    for (std::size_t t = n - 1; t > 1; t -= 2) {
        const std::size_t group = (t - 2) / 8;
        const std::size_t byte = ((t - 2) % 8) / 2;
        for (std::size_t c = 0; c < channels; ++c) {
            const uint8_t* how = &choices_[c * n * 2];
            const uint8_t second = how[t * 2 + path[c]];
            const uint8_t first = how[(t - 1) * 2 + (second >> 4)];
            path[c] = first >> 4;
            block[(group + 1) * 4 * channels + 4 * c + byte] =
                static_cast<uint8_t>((first & 0x0F) | (second & 0x0F) << 4);
        }
    }
}

} // namespace sonabrix
