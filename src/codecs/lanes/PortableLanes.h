// Eight 32-bit lanes in plain C++ for the search kernels of the ADPCM encoders: an array, every
// operation a loop over it. Each kernel's portable build instantiates it with PortableOps; the
// results are the same as those of the AVX2 build, lane for lane.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace sonabrix::lanes {

// Carries the operators that the AVX2 build gets from its compiler vector type, so a kernel can
// use the same expressions on either V.
struct Lanes {
    std::array<int32_t, 8> v{};

    // Lane i of the result depends only on lane i of a and b; the two-operand operators go through
    // here.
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
    // True sets all 32 bits, because Select uses the result as a bit mask; a plain 1 would let
    // only the lowest bit through.
    static constexpr int32_t Mask(bool b) { return b ? -1 : 0; }

    // Each sum must fit in int32_t, since signed overflow is undefined here; the same holds for
    // the difference below.
    friend constexpr Lanes operator+(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x + y; });
    }
    friend constexpr Lanes operator-(Lanes a, Lanes b) {
        return Map(a, b, [](int32_t x, int32_t y) { return x - y; });
    }
    // Each product must fit in 32 bits as well: 46340 squared does, 46341 squared does not.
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
    // The shift is arithmetic and rounds down, not toward zero: -5 >> 1 gives -3. n must lie
    // within 0 to 31.
    friend constexpr Lanes operator>>(Lanes a, int n) {
        for (auto& x : a.v) {
            x >>= n;
        }
        return a;
    }
    // Shifting as unsigned drops the bits that leave at the top without signed overflow; -3 << 2
    // gives -12.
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

// Stateless counterpart of Avx2Ops: a kernel takes one or the other as its template argument, so a
// change to an operation here must be matched there.
struct PortableOps {
    using V = Lanes;

    static constexpr V Make(std::array<int32_t, 8> a) { return V{a}; }
    static V Load(const std::array<int32_t, 8>& a) { return V{a}; }
    static std::array<int32_t, 8> Store(V v) { return v.v; }
    static V Splat(int32_t x) { return V::Splat(x); }
    // No index is checked, so each lane must hold a valid, non-negative index into table.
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
    // A lane must not hold -2147483648, whose negation does not fit in int32_t.
    static V Abs(V a) {
        for (auto& x : a.v) {
            x = x < 0 ? -x : x;
        }
        return a;
    }
    // Divides in float, as the AVX2 build does, and the cast truncates: -7 / 2 gives -3. A zero
    // divisor would make an infinity or NaN, which has no defined conversion to int32_t.
    static V Quotient(V a, V b) {
        return V::Map(a, b, [](int32_t x, int32_t y) {
            return static_cast<int32_t>(static_cast<float>(x) / static_cast<float>(y));
        });
    }
    // Half a unit with the sign of q is added before truncation: -7 / 2 is -3.5, becomes -4.0 and
    // gives -4, while 7 / 3 becomes about 2.83 and gives 2.
    static V NearestQuotient(V a, V b) {
        return V::Map(a, b, [](int32_t x, int32_t y) {
            const float q = static_cast<float>(x) / static_cast<float>(y);
            return static_cast<int32_t>(q + std::copysign(0.5F, q));
        });
    }
    // Works bit by bit, whereas the AVX2 build chooses by the top bit of each byte; they agree
    // when every mask lane is 0 or -1, as the comparisons produce.
    static V Select(V mask, V a, V b) { return (a & mask) | (b & ~mask); }
    // Treats each lane as two signed 16-bit numbers: 0x00030002 with 0x00050004 gives 2 * 4 + 3 *
    // 5 = 23.
    static V MultiplyAddPairs(V a, V b) {
        const auto low = [](int32_t x) { return int64_t{static_cast<int16_t>(x & 0xFFFF)}; };
        const auto high = [](int32_t x) { return int64_t{static_cast<int16_t>(x >> 16)}; };
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            // The addition needs 64 bits: with all four halves at -32768 it is 2^30 + 2^30, one
            // more than int32_t holds.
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
    // Only the low three bits of an index count, as in the AVX2 instruction, so 8 reads lane 0 and
    // -1 reads lane 7.
    static V Permute(V table, V index) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = table.v[static_cast<std::size_t>(index.v[i] & 7)];
        }
        return r;
    }
    // Looks at the sign bit alone, so unlike Select it takes any value as sign; zero chooses b.
    static V SelectNegative(V sign, V a, V b) {
        for (std::size_t i = 0; i < 8; ++i) {
            b.v[i] = sign.v[i] < 0 ? a.v[i] : b.v[i];
        }
        return b;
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
    // The cast keeps the low byte where the AVX2 build saturates, so the builds agree only for
    // lanes within 0 to 255: 300 would store 44 here and 255 there.
    static void StoreLowBytesByLane(std::span<const V, 8> steps,
                                    std::array<std::span<uint8_t, 8>, 8> out) {
        for (std::size_t l = 0; l < 8; ++l) {
            for (std::size_t k = 0; k < 8; ++k) {
                out[l][k] = static_cast<uint8_t>(steps[k].v[l]);
            }
        }
    }
    static void Store(V v, std::span<int32_t, 8> out) {
        std::copy(v.v.begin(), v.v.end(), out.begin());
    }
    // Assembling by shifts makes the result independent of the host's byte order: 78 56 34 12
    // becomes 0x12345678.
    static V LoadLittleEndian(std::span<const uint8_t, 32> bytes) {
        V r;
        for (std::size_t i = 0; i < 8; ++i) {
            r.v[i] = static_cast<int32_t>(static_cast<uint32_t>(bytes[4 * i]) |
                                          (static_cast<uint32_t>(bytes[4 * i + 1]) << 8) |
                                          (static_cast<uint32_t>(bytes[4 * i + 2]) << 16) |
                                          (static_cast<uint32_t>(bytes[4 * i + 3]) << 24));
        }
        return r;
    }
    static std::array<V, 8> Transpose(std::span<const V, 8> rows) {
        std::array<V, 8> r{};
        for (std::size_t k = 0; k < 8; ++k) {
            for (std::size_t j = 0; j < 8; ++j) {
                r[k].v[j] = rows[j].v[k];
            }
        }
        return r;
    }
    // Half is 0 or 1 and picks source lanes 0 to 3 or 4 to 7. A source lane 0xFFFE0003 yields 3,
    // then -2.
    template <int Half> static V SignExtend16(V v) {
        V r;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto x = static_cast<uint32_t>(v.v[4 * Half + i]);
            r.v[2 * i] = static_cast<int16_t>(x & 0xFFFF);
            r.v[2 * i + 1] = static_cast<int16_t>(x >> 16);
        }
        return r;
    }
    // Truncates where the AVX2 build saturates: 65536 would store 0 here but 65535 there, hence
    // the range stated for that build.
    static void StoreLow16(V v, std::span<uint16_t, 8> out) {
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = static_cast<uint16_t>(v.v[i]);
        }
    }
    // Lanes may hold any value, since both builds take the low byte: 300 stores 44 in either.
    static void StoreLowBytes(V v, std::span<uint8_t, 8> out) {
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = static_cast<uint8_t>(v.v[i]);
        }
    }
    // Eight nibbles fill a lane exactly. Bytes 12 34 56 78 9A BC DE F0 give 0x13579BDF in the even
    // lane and 0x2468ACE0 in the odd one.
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
    // Step n fills bytes 4n to 4n + 3 of each output: for k = 1 and n = 2, lane 2 goes to bytes 8
    // and 9, lane 3 to bytes 10 and 11.
    static void StoreLanePairsByStep(std::span<const V, 8> steps,
                                     std::array<std::span<uint8_t, 32>, 4> out) {
        for (std::size_t k = 0; k < 4; ++k) {
            for (std::size_t n = 0; n < 8; ++n) {
                StoreLow16LittleEndian(steps[n].v[2 * k], out[k].subspan(4 * n, 2));
                StoreLow16LittleEndian(steps[n].v[2 * k + 1], out[k].subspan(4 * n + 2, 2));
            }
        }
    }
    // Step n lands at bytes 2n and 2n + 1. A lane outside the 16-bit range would wrap here but
    // saturate in the AVX2 build.
    static void StoreLanesByStep(std::span<const V, 8> steps,
                                 std::array<std::span<uint8_t, 16>, 8> out) {
        for (std::size_t l = 0; l < 8; ++l) {
            for (std::size_t n = 0; n < 8; ++n) {
                StoreLow16LittleEndian(steps[n].v[l], out[l].subspan(2 * n, 2));
            }
        }
    }
    // Writes the low byte first whatever the host's order, so -2 is stored as FE FF; two must have
    // room for both bytes.
    static void StoreLow16LittleEndian(int32_t x, std::span<uint8_t> two) {
        two[0] = static_cast<uint8_t>(x);
        two[1] = static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8);
    }
};

} // namespace sonabrix::lanes
