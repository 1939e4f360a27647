// Eight 32-bit lanes in one AVX2 register for the search kernels of the ADPCM encoders. Include
// it only where the AVX2 target is in force, after every other header; it lives in an unnamed
// namespace, so that what it builds stays in that file.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <span>

namespace sonabrix::lanes {
namespace {

struct Avx2Ops {
    using V = int32_t __attribute__((vector_size(32)));

    static __m256i M(V v) { return __builtin_bit_cast(__m256i, v); }
    static V W(__m256i m) { return __builtin_bit_cast(V, m); }

    static constexpr V Make(std::array<int32_t, 8> a) {
        return V{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    }
    static V Load(const std::array<int32_t, 8>& a) { return __builtin_bit_cast(V, a); }
    static std::array<int32_t, 8> Store(V v) {
        return __builtin_bit_cast(std::array<int32_t, 8>, v);
    }
    static V Splat(int32_t v) { return W(_mm256_set1_epi32(v)); }
    // table[index] in each lane; every index within the table.
    static V Gather(const int32_t* table, V index) {
        return W(_mm256_i32gather_epi32(table, M(index), 4));
    }
    static V Load(std::span<const int32_t, 8> a) {
        V v;
        std::memcpy(&v, a.data(), sizeof v);
        return v;
    }
    // Eight bytes, each in a lane, zero-extended.
    static V LoadBytes(std::span<const uint8_t, 8> a) {
        int64_t eight = 0;
        std::memcpy(&eight, a.data(), sizeof eight);
        return W(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight)));
    }
    // out[l][k]: the low byte of lane l of steps[k]; every lane within 0 to 255.
    static void StoreLowBytesByLane(std::span<const V, 8> steps,
                                    std::array<std::span<uint8_t, 8>, 8> out) {
        // Each half: four lanes of steps 0 to 3, and of 4 to 7, lane by lane.
        const auto four = [&](std::size_t k) {
            const __m256i bytes =
                _mm256_packus_epi16(_mm256_packus_epi32(M(steps[k]), M(steps[k + 1])),
                                    _mm256_packus_epi32(M(steps[k + 2]), M(steps[k + 3])));
            return _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10,
                                                               14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                               9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
        };
        const __m256i early = four(0);
        const __m256i late = four(4);
        const __m256i first = _mm256_unpacklo_epi32(early, late);
        const __m256i second = _mm256_unpackhi_epi32(early, late);
        const auto store = [&](std::size_t l, __m128i two) {
            const int64_t low = _mm_cvtsi128_si64(two);
            const int64_t high = _mm_extract_epi64(two, 1);
            std::memcpy(out[l].data(), &low, sizeof low);
            std::memcpy(out[l + 1].data(), &high, sizeof high);
        };
        store(0, _mm256_castsi256_si128(first));
        store(2, _mm256_castsi256_si128(second));
        store(4, _mm256_extracti128_si256(first, 1));
        store(6, _mm256_extracti128_si256(second, 1));
    }
    static void Store(V v, std::span<int32_t, 8> out) { std::memcpy(out.data(), &v, sizeof v); }
    // Eight lanes from 32 bytes, each lane four of them, little-endian.
    static V LoadLittleEndian(std::span<const uint8_t, 32> bytes) {
        V v;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
    // result[k], lane j: lane k of rows[j].
    static std::array<V, 8> Transpose(std::span<const V, 8> rows) {
        const auto low = [&](std::size_t j) {
            return _mm256_unpacklo_epi32(M(rows[j]), M(rows[j + 1]));
        };
        const auto high = [&](std::size_t j) {
            return _mm256_unpackhi_epi32(M(rows[j]), M(rows[j + 1]));
        };
        // Each half: lanes k and k + 4 of four rows.
        const __m256i lane0 = _mm256_unpacklo_epi64(low(0), low(2));
        const __m256i lane1 = _mm256_unpackhi_epi64(low(0), low(2));
        const __m256i lane2 = _mm256_unpacklo_epi64(high(0), high(2));
        const __m256i lane3 = _mm256_unpackhi_epi64(high(0), high(2));
        const __m256i lane0b = _mm256_unpacklo_epi64(low(4), low(6));
        const __m256i lane1b = _mm256_unpackhi_epi64(low(4), low(6));
        const __m256i lane2b = _mm256_unpacklo_epi64(high(4), high(6));
        const __m256i lane3b = _mm256_unpackhi_epi64(high(4), high(6));
        return {W(_mm256_permute2x128_si256(lane0, lane0b, 0x20)),
                W(_mm256_permute2x128_si256(lane1, lane1b, 0x20)),
                W(_mm256_permute2x128_si256(lane2, lane2b, 0x20)),
                W(_mm256_permute2x128_si256(lane3, lane3b, 0x20)),
                W(_mm256_permute2x128_si256(lane0, lane0b, 0x31)),
                W(_mm256_permute2x128_si256(lane1, lane1b, 0x31)),
                W(_mm256_permute2x128_si256(lane2, lane2b, 0x31)),
                W(_mm256_permute2x128_si256(lane3, lane3b, 0x31))};
    }
    // The eight 16-bit halves of lanes 4 x Half to 4 x Half + 3, the low half first, each
    // sign-extended into a lane.
    template <int Half> static V SignExtend16(V v) {
        return W(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(M(v), Half)));
    }
    static V Min(V a, V b) { return W(_mm256_min_epi32(M(a), M(b))); }
    static V Max(V a, V b) { return W(_mm256_max_epi32(M(a), M(b))); }
    static V Abs(V a) { return W(_mm256_abs_epi32(M(a))); }
    // a / b rounded toward zero, and to the nearest whole number (halves away from zero),
    // through a single-precision division; |a| and b below 2^24, b above 0.
    static V Quotient(V a, V b) {
        return W(
            _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(M(a)), _mm256_cvtepi32_ps(M(b)))));
    }
    static V NearestQuotient(V a, V b) {
        const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(M(a)), _mm256_cvtepi32_ps(M(b)));
        const __m256 half =
            _mm256_or_ps(_mm256_and_ps(q, _mm256_set1_ps(-0.0F)), _mm256_set1_ps(0.5F));
        return W(_mm256_cvttps_epi32(_mm256_add_ps(q, half)));
    }
    static V Select(V mask, V a, V b) { return W(_mm256_blendv_epi8(M(b), M(a), M(mask))); }
    static V MultiplyAddPairs(V a, V b) { return W(_mm256_madd_epi16(M(a), M(b))); }
    // The high 16 bits of each lane from `high`, the low 16 from `low`.
    static V CombinePair(V high, V low) { return W(_mm256_blend_epi16(M(high), M(low), 0x55)); }
    static V Permute(V table, V index) {
        return W(_mm256_permutevar8x32_epi32(M(table), M(index)));
    }
    static V SelectNegative(V sign, V a, V b) {
        return W(_mm256_castps_si256(_mm256_blendv_ps(
            _mm256_castsi256_ps(M(b)), _mm256_castsi256_ps(M(a)), _mm256_castsi256_ps(M(sign)))));
    }
    // The low 16 bits of each lane, each lane's value within 0 to 65535.
    static void StoreLow16(V v, std::span<uint16_t, 8> out) {
        const __m128i packed =
            _mm_packus_epi32(_mm256_castsi256_si128(M(v)), _mm256_extracti128_si256(M(v), 1));
        std::memcpy(out.data(), &packed, sizeof packed);
    }
    static void StoreLowBytes(V v, std::span<uint8_t, 8> out) {
        const __m256i bytes = _mm256_shuffle_epi8(
            M(v), _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                   4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        const __m256i packed =
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0));
        const int64_t eight = _mm_cvtsi128_si64(_mm256_castsi256_si128(packed));
        std::memcpy(out.data(), &eight, out.size());
    }
    // Lanes 2k and 2k + 1: the high and the low nibbles of the bytes of eight[k], the first
    // byte's at the top.
    static V NibblesOfEach(std::array<std::span<const uint8_t, 8>, 4> eight) {
        std::array<int64_t, 4> q{};
        for (std::size_t k = 0; k < 4; ++k) {
            std::memcpy(&q[k], eight[k].data(), sizeof q[k]);
        }
        const __m256i bytes = _mm256_setr_epi64x(q[0], q[1], q[2], q[3]);
        const __m256i low4 = _mm256_set1_epi8(0x0F);
        // 16 x the earlier nibble + the later one, in 16 bits.
        const __m256i weights = _mm256_set1_epi16(0x0110);
        const __m256i high =
            _mm256_maddubs_epi16(_mm256_and_si256(_mm256_srli_epi16(bytes, 4), low4), weights);
        const __m256i low = _mm256_maddubs_epi16(_mm256_and_si256(bytes, low4), weights);
        // Each half: the high nibble bytes of its two sources, then the low ones.
        const __m256i packed = _mm256_packus_epi16(high, low);
        return W(_mm256_shuffle_epi8(packed, _mm256_setr_epi8(3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4,
                                                              15, 14, 13, 12, 3, 2, 1, 0, 11, 10, 9,
                                                              8, 7, 6, 5, 4, 15, 14, 13, 12)));
    }
    // Each lane: the bytes of four[l], the first at the top.
    static V BigEndianOfEach(std::array<std::span<const uint8_t, 4>, 8> four) {
        std::array<int32_t, 8> d{};
        for (std::size_t l = 0; l < 8; ++l) {
            std::memcpy(&d[l], four[l].data(), sizeof d[l]);
        }
        const __m256i reverse =
            _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                             5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        return W(_mm256_shuffle_epi8(M(Load(d)), reverse));
    }
    // out[k]: lanes 2k and 2k + 1 of each step in turn as little-endian 16-bit values; every
    // lane within -32768 to 32767.
    static void StoreLanePairsByStep(std::span<const V, 8> steps,
                                     std::array<std::span<uint8_t, 32>, 4> out) {
        // Each half: two blocks' frames of step 2j, then of step 2j + 1, as 32 bits each; then
        // a block's two frames side by side.
        const auto frames = [&](std::size_t j) {
            return _mm256_shuffle_epi32(_mm256_packs_epi32(M(steps[2 * j]), M(steps[2 * j + 1])),
                                        0xD8);
        };
        const __m256i frames0 = frames(0);
        const __m256i frames2 = frames(1);
        const __m256i frames4 = frames(2);
        const __m256i frames6 = frames(3);
        const __m256i first0 = _mm256_unpacklo_epi64(frames0, frames2);
        const __m256i second0 = _mm256_unpackhi_epi64(frames0, frames2);
        const __m256i first4 = _mm256_unpacklo_epi64(frames4, frames6);
        const __m256i second4 = _mm256_unpackhi_epi64(frames4, frames6);
        Store32(out[0], _mm256_permute2x128_si256(first0, first4, 0x20));
        Store32(out[1], _mm256_permute2x128_si256(second0, second4, 0x20));
        Store32(out[2], _mm256_permute2x128_si256(first0, first4, 0x31));
        Store32(out[3], _mm256_permute2x128_si256(second0, second4, 0x31));
    }
    static void Store32(std::span<uint8_t, 32> out, __m256i v) {
        std::memcpy(out.data(), &v, out.size());
    }
    static void Store16(std::span<uint8_t, 16> out, __m128i v) {
        std::memcpy(out.data(), &v, out.size());
    }
    // out[l]: lane l of each step in turn as little-endian 16-bit values; every lane within
    // -32768 to 32767.
    static void StoreLanesByStep(std::span<const V, 8> steps,
                                 std::array<std::span<uint8_t, 16>, 8> out) {
        // Each half: four lanes of steps 4j to 4j + 3, the first two lanes' four side by side,
        // then the other two's.
        const auto quads = [&](std::size_t j, bool high) {
            const __m256i a = _mm256_packs_epi32(M(steps[4 * j]), M(steps[4 * j + 1]));
            const __m256i b = _mm256_packs_epi32(M(steps[4 * j + 2]), M(steps[4 * j + 3]));
            const __m256i even = _mm256_unpacklo_epi16(a, b);
            const __m256i odd = _mm256_unpackhi_epi16(a, b);
            return high ? _mm256_unpackhi_epi16(even, odd) : _mm256_unpacklo_epi16(even, odd);
        };
        const __m256i low0 = quads(0, false);
        const __m256i high0 = quads(0, true);
        const __m256i low4 = quads(1, false);
        const __m256i high4 = quads(1, true);
        const auto store = [&](std::size_t l, __m256i lanes) {
            Store16(out[l], _mm256_castsi256_si128(lanes));
            Store16(out[l + 4], _mm256_extracti128_si256(lanes, 1));
        };
        store(0, _mm256_unpacklo_epi64(low0, low4));
        store(1, _mm256_unpackhi_epi64(low0, low4));
        store(2, _mm256_unpacklo_epi64(high0, high4));
        store(3, _mm256_unpackhi_epi64(high0, high4));
    }
};

} // namespace
} // namespace sonabrix::lanes
