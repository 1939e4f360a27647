// Eight 32-bit lanes in plain C++ for the search kernels of the ADPCM encoders: an array, every
// operation a loop over it. Each kernel's portable build instantiates it with PortableOps; the
// results are the same as those of the AVX2 build, lane for lane.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace sonabrix::lanes {

struct Lanes {
    std::array<int32_t, 8> v{};

    template <class F> static constexpr Lanes Map(const Lanes& a, const Lanes& b, F f) {
        Lanes r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = f(a.v[i], b.v[i]);
        }
        return r;
    }
    static constexpr Lanes Splat(int32_t x) {
        Lanes r;
        r.v.fill(x);
        return r;
    }
    static constexpr int32_t Mask(bool b) { return b ? -1 : 0; }

    friend constexpr Lanes operator+(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x + y; });
    }
    friend constexpr Lanes operator-(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x - y; });
    }
    friend constexpr Lanes operator*(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x * y; });
    }
    friend constexpr Lanes operator&(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x & y; });
    }
    friend constexpr Lanes operator|(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x | y; });
    }
    friend constexpr Lanes operator^(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x ^ y; });
    }
    friend constexpr Lanes operator>(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return Mask(x > y); });
    }
    friend constexpr Lanes operator==(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return Mask(x == y); });
    }
    friend constexpr Lanes operator~(Lanes a) { return a ^ Splat(-1); }
    friend constexpr Lanes operator>>(Lanes a, int n) {
        for (auto& x : a.v) {
            x >>= n;
        }
        return a;
    }
    friend constexpr Lanes operator<<(Lanes a, int n) {
        for (auto& x : a.v) {
            x = static_cast<int32_t>(static_cast<uint32_t>(x) << n);
        }
        return a;
    }
    // A scalar operand stands for that value in every lane.
    friend constexpr Lanes operator&(Lanes a, int32_t b) { return a & Splat(b); }
    Lanes& operator+=(Lanes b) { return *this = *this + b; }
};

struct PortableOps {
    using V = Lanes;

    static constexpr V Make(std::array<int32_t, 8> a) { return V{a}; }
    static V Load(const std::array<int32_t, 8>& a) { return V{a}; }
    static std::array<int32_t, 8> Store(V v) { return v.v; }
    static V Splat(int32_t x) { return V::Splat(x); }
    static V Halves(int32_t low, int32_t high) {
        return V{{low, low, low, low, high, high, high, high}};
    }
    static V Gather(const int32_t* table, V index) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = table[index.v[i]];
        }
        return r;
    }
    static V Min(V a, V b) {
        return V::Map(a, b, [](int32_t x, int32_t y) { return x < y ? x : y; });
    }
    static V Max(V a, V b) {
        return V::Map(a, b, [](int32_t x, int32_t y) { return x > y ? x : y; });
    }
    static V Abs(V a) {
        for (auto& x : a.v) {
            x = x < 0 ? -x : x;
        }
        return a;
    }
    static V Select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }
    static V MultiplyAddPairs(V a, V b) {
        const auto low = [](int32_t x) { return int64_t{static_cast<int16_t>(x & 0xFFFF)}; };
        const auto high = [](int32_t x) { return int64_t{static_cast<int16_t>(x >> 16)}; };
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            const int64_t sum = low(a.v[i]) * low(b.v[i]) + high(a.v[i]) * high(b.v[i]);
            // The one sum that does not fit wraps, as the instruction does.
            r.v[i] = static_cast<int32_t>(static_cast<uint32_t>(sum));
        }
        return r;
    }
    static V CombinePair(V high, V low) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = static_cast<int32_t>((static_cast<uint32_t>(high.v[i]) & 0xFFFF0000u) |
                                          (static_cast<uint32_t>(low.v[i]) & 0xFFFFu));
        }
        return r;
    }
    static V SpreadLowPair(V v) { return Shuffle(v, {0, 0, 1, 1}); }
    static V Permute(V table, V index) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = table.v[static_cast<std::size_t>(index.v[i] & 7)];
        }
        return r;
    }
    static V PermuteInHalves(V v, V index) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = v.v[(i & 4) | static_cast<std::size_t>(index.v[i] & 3)];
        }
        return r;
    }
    static V Shuffle(V v, std::array<std::size_t, 4> order) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = v.v[(i & 4) | order[i & 3]];
        }
        return r;
    }
    // 64-bit sums of lane 0 and lane 4, kept in lanes 0-1 and 4-5 of acc.
    static V AccumulateFirstOfHalves(V acc, V v) {
        for (const std::size_t lane : {std::size_t{0}, std::size_t{4}}) {
            const uint64_t sum = Read64(acc, lane) + static_cast<uint32_t>(v.v[lane]);
            acc.v[lane] = static_cast<int32_t>(static_cast<uint32_t>(sum));
            acc.v[lane + 1] = static_cast<int32_t>(static_cast<uint32_t>(sum >> 32));
        }
        return acc;
    }
    static std::array<uint64_t, 2> Accumulated(V acc) { return {Read64(acc, 0), Read64(acc, 4)}; }
    static uint64_t Read64(V v, std::size_t lane) {
        return static_cast<uint32_t>(v.v[lane]) |
               (uint64_t{static_cast<uint32_t>(v.v[lane + 1])} << 32);
    }
    static V SelectNegative(V sign, V a, V b) {
        for (std::size_t i = 0; i < 8; ++i) {
            b.v[i] = sign.v[i] < 0 ? a.v[i] : b.v[i];
        }
        return b;
    }
    static V SwapPairs(V v) { return Shuffle(v, {1, 0, 3, 2}); }
    static V SwapDuos(V v) { return Shuffle(v, {2, 3, 0, 1}); }
    template <int mask> static V Blend(V a, V b) {
        for (std::size_t i = 0; i < 8; ++i) {
            if (((mask >> i) & 1) != 0) {
                a.v[i] = b.v[i];
            }
        }
        return a;
    }
    static V SquareBits(V v) {
        for (auto& x : v.v) {
            const auto u = static_cast<uint32_t>(x);
            x = static_cast<int32_t>(u * u);
        }
        return v;
    }
    static V ShiftRightLogical16(V v) {
        for (auto& x : v.v) {
            x = static_cast<int32_t>(static_cast<uint32_t>(x) >> 16);
        }
        return v;
    }
    static V Load(std::span<const int32_t, 8> a) {
        V r;
        std::copy(a.begin(), a.end(), r.v.begin());
        return r;
    }
    static V LoadBytes(std::span<const uint8_t, 8> a) {
        V r;
        std::copy(a.begin(), a.end(), r.v.begin());
        return r;
    }
    static void StoreLow16(V v, std::span<uint16_t, 8> out) {
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = static_cast<uint16_t>(v.v[i]);
        }
    }
    static void StoreLowBytes(V v, std::span<uint8_t, 8> out) {
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = static_cast<uint8_t>(v.v[i]);
        }
    }
    static V NibblesOfEach(std::array<std::span<const uint8_t, 8>, 4> eight) {
        V r;
        for (std::size_t k = 0; k < 4; ++k) {
            uint32_t high = 0;
            uint32_t low = 0;
            for (const uint8_t byte : eight[k]) {
                high = (high << 4) | (byte >> 4);
                low = (low << 4) | (byte & 15u);
            }
            r.v[2 * k] = static_cast<int32_t>(high);
            r.v[2 * k + 1] = static_cast<int32_t>(low);
        }
        return r;
    }
    static V BigEndianOfEach(std::array<std::span<const uint8_t, 4>, 8> four) {
        V r;
        for (std::size_t l = 0; l < 8; ++l) {
            uint32_t word = 0;
            for (const uint8_t byte : four[l]) {
                word = (word << 8) | byte;
            }
            r.v[l] = static_cast<int32_t>(word);
        }
        return r;
    }
    static void StoreLanePairsByStep(std::span<const V, 8> steps,
                                     std::array<std::span<uint8_t, 32>, 4> out) {
        for (std::size_t k = 0; k < 4; ++k) {
            for (std::size_t n = 0; n < 8; ++n) {
                StoreLow16LittleEndian(steps[n].v[2 * k], out[k].subspan(4 * n, 2));
                StoreLow16LittleEndian(steps[n].v[2 * k + 1], out[k].subspan(4 * n + 2, 2));
            }
        }
    }
    static void StoreLanesByStep(std::span<const V, 8> steps,
                                 std::array<std::span<uint8_t, 16>, 8> out) {
        for (std::size_t l = 0; l < 8; ++l) {
            for (std::size_t n = 0; n < 8; ++n) {
                StoreLow16LittleEndian(steps[n].v[l], out[l].subspan(2 * n, 2));
            }
        }
    }
    static void StoreLow16LittleEndian(int32_t x, std::span<uint8_t> two) {
        two[0] = static_cast<uint8_t>(x);
        two[1] = static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8);
    }
};

} // namespace sonabrix::lanes
