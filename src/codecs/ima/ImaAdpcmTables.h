// The IMA ADPCM quantiser: the 89 step sizes, how each code moves the step index, and the
// difference a code adds to the predicted sample. The encoder and the decoder both reconstruct
// through ImaStepDifference and ImaNextIndex, so the two can never drift apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace sonabrix::ima {

inline constexpr int kMaxStepIndex = 88;

inline constexpr std::array<int32_t, kMaxStepIndex + 1> kStepSizes = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The step index change of each magnitude (the code's three low bits).
inline constexpr std::array<int, 8> kIndexAdjust = {-1, -1, -1, -1, 2, 4, 6, 8};

// The signed difference of a 4-bit code at a step size, by shift and add as the IMA recommended
// practice computes it: step/8 plus step, step/2 and step/4 for the three magnitude bits, each
// shift truncating; bit 3 is the sign.
constexpr int32_t ImaStepDifference(int32_t step, unsigned code) {
    int32_t diff = step >> 3;
    if ((code & 4) != 0) {
        diff += step;
    }
    if ((code & 2) != 0) {
        diff += step >> 1;
    }
    if ((code & 1) != 0) {
        diff += step >> 2;
    }
    return (code & 8) != 0 ? -diff : diff;
}

constexpr int ImaNextIndex(int index, unsigned code) {
    return std::clamp(index + kIndexAdjust[code & 7], 0, kMaxStepIndex);
}

constexpr int32_t ClampSample(int32_t v) {
    return std::clamp(v, int32_t{-32768}, int32_t{32767});
}

// The difference and next index of every code at every step index: the decoder's inner loop.
struct ImaCodeEffect {
    int32_t difference = 0;
    uint8_t nextIndex = 0;
};
using ImaCodeTable = std::array<std::array<ImaCodeEffect, 16>, kMaxStepIndex + 1>;

constexpr ImaCodeTable MakeImaCodeTable() {
    ImaCodeTable table{};
    for (int index = 0; index <= kMaxStepIndex; ++index) {
        for (unsigned code = 0; code < 16; ++code) {
            auto& e = table[static_cast<std::size_t>(index)][code];
            e.difference = ImaStepDifference(kStepSizes[static_cast<std::size_t>(index)], code);
            e.nextIndex = static_cast<uint8_t>(ImaNextIndex(index, code));
        }
    }
    return table;
}

inline constexpr ImaCodeTable kCodeTable = MakeImaCodeTable();

} // namespace sonabrix::ima
