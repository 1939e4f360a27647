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
    static V Halves(int32_t low, int32_t high) {
        return W(_mm256_set_m128i(_mm_set1_epi32(high), _mm_set1_epi32(low)));
    }
    // table[index] in each lane; every index within the table.
    static V Gather(const int32_t* table, V index) {
        return W(_mm256_i32gather_epi32(table, M(index), 4));
    }
    static V Load(std::span<const int32_t, 8> a) {
        V v;
        std::memcpy(&v, a.data(), sizeof v);
        return v;
    }
    static V Min(V a, V b) { return W(_mm256_min_epi32(M(a), M(b))); }
    static V Max(V a, V b) { return W(_mm256_max_epi32(M(a), M(b))); }
    static V Abs(V a) { return W(_mm256_abs_epi32(M(a))); }
    static V Select(V mask, V a, V b) { return W(_mm256_blendv_epi8(M(b), M(a), M(mask))); }
    static V MultiplyAddPairs(V a, V b) { return W(_mm256_madd_epi16(M(a), M(b))); }
    // The high 16 bits of each lane from `high`, the low 16 from `low`.
    static V CombinePair(V high, V low) { return W(_mm256_blend_epi16(M(high), M(low), 0x55)); }
    static V SpreadLowPair(V v) { return W(_mm256_shuffle_epi32(M(v), 0x50)); }
    static V Permute(V table, V index) {
        return W(_mm256_permutevar8x32_epi32(M(table), M(index)));
    }
    static V PermuteInHalves(V v, V index) {
        return W(_mm256_castps_si256(_mm256_permutevar_ps(_mm256_castsi256_ps(M(v)), M(index))));
    }
    // Adds lane 0 and lane 4 of v to 64-bit sums kept in the first and third quarters of acc.
    static V AccumulateFirstOfHalves(V acc, V v) {
        return W(_mm256_add_epi64(M(acc), _mm256_and_si256(M(v), _mm256_set1_epi64x(0xFFFFFFFF))));
    }
    static std::array<uint64_t, 2> Accumulated(V acc) {
        return {static_cast<uint64_t>(_mm256_extract_epi64(M(acc), 0)),
                static_cast<uint64_t>(_mm256_extract_epi64(M(acc), 2))};
    }
    static V SelectNegative(V sign, V a, V b) {
        return W(_mm256_castps_si256(_mm256_blendv_ps(
            _mm256_castsi256_ps(M(b)), _mm256_castsi256_ps(M(a)), _mm256_castsi256_ps(M(sign)))));
    }
    static V SwapPairs(V v) { return W(_mm256_shuffle_epi32(M(v), 0xB1)); }
    static V SwapDuos(V v) { return W(_mm256_shuffle_epi32(M(v), 0x4E)); }
    template <int mask> static V Blend(V a, V b) { return W(_mm256_blend_epi32(M(a), M(b), mask)); }
    static V SquareBits(V v) { return W(_mm256_mullo_epi32(M(v), M(v))); }
    static V ShiftRightLogical16(V v) { return W(_mm256_srli_epi32(M(v), 16)); }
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
};

} // namespace
} // namespace sonabrix::lanes
