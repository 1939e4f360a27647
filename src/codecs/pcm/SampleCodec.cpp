#include "codecs/pcm/SampleCodec.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sonabrix {
namespace {

constexpr float kFrom16 = 1.0f / 32768;

int16_t Read16(std::span<const uint8_t> src, std::size_t i) {
    return static_cast<int16_t>(static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8)));
}

// The nearest 16-bit step of x, halves upward, clipped. The lower bound first turns NaN into it,
// as the vector code does, so the conversion to int is always defined.
int Step16(float x) {
    return RoundHalfUp(std::min(std::max(-32768.0f, x * 32768.0f), 32767.0f));
}

void Write16(std::span<uint8_t> dst, std::size_t i, int v) {
    dst[2 * i] = static_cast<uint8_t>(v);
    dst[2 * i + 1] = static_cast<uint8_t>(static_cast<unsigned>(v) >> 8);
}

#if defined(__SSE2__)
// Every x86-64 processor has SSE2, and x86 stores integers little-endian, as the files do. Bytes
// move to and from vectors by memcpy.
__m128i Load16Bytes(std::span<const uint8_t> src, std::size_t at) {
    __m128i v;
    std::memcpy(&v, src.subspan(at, sizeof v).data(), sizeof v);
    return v;
}

void Store16Bytes(std::span<uint8_t> dst, std::size_t at, __m128i v) {
    std::memcpy(dst.subspan(at, sizeof v).data(), &v, sizeof v);
}

// 32-bit lanes holding 16-bit values, scaled to full scale.
__m128 ToFloat(__m128i v, float scale) {
    return _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(scale));
}

// The low and the high 16 bits of each 32-bit lane, sign-extended.
__m128i LowHalves(__m128i v) {
    return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}

__m128i HighHalves(__m128i v) {
    return _mm_srai_epi32(v, 16);
}

// Step16 of four values: the truncated value, plus one where the fraction left is a half or
// more, minus one where it is below minus a half (the masks are -1).
__m128i Steps16(__m128 x) {
    const __m128 y =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(x, _mm_set1_ps(32768.0f)), _mm_set1_ps(-32768.0f)),
                   _mm_set1_ps(32767.0f));
    const __m128i i = _mm_cvttps_epi32(y);
    const __m128 fraction = _mm_sub_ps(y, _mm_cvtepi32_ps(i));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));
    const __m128i down = _mm_castps_si128(_mm_cmplt_ps(fraction, _mm_set1_ps(-0.5f)));
    return _mm_add_epi32(_mm_sub_epi32(i, up), down);
}

// Steps16 of eight values as 16-bit lanes; they are in range, so the saturating pack only
// narrows.
__m128i Steps16x8(std::span<const float> in, std::size_t at) {
    return _mm_packs_epi32(Steps16(_mm_loadu_ps(&in[at])), Steps16(_mm_loadu_ps(&in[at + 4])));
}

// Four 24-bit samples from the first 12 of 16 bytes, each sign-extended into a 32-bit lane:
// the vector shifted down by 0, 3, 6 and 9 bytes puts each sample at the bottom of one copy.
__m128i Samples24x4(__m128i v) {
    const __m128i first = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_srai_epi32(_mm_slli_epi32(_mm_unpacklo_epi64(first, second), 8), 8);
}

// floor(s / 256 + 1/2) of four samples, not yet clipped.
__m128i Narrow24x4(__m128i samples) {
    return _mm_srai_epi32(_mm_add_epi32(samples, _mm_set1_epi32(128)), 8);
}
#endif

int Narrow24(std::span<const uint8_t> src, std::size_t i) {
    const auto u = static_cast<uint32_t>(src[3 * i]) |
                   (static_cast<uint32_t>(src[3 * i + 1]) << 8) |
                   (static_cast<uint32_t>(src[3 * i + 2]) << 16);
    const int32_t s = static_cast<int32_t>(u << 8) >> 8;
    return std::min((s + 128) >> 8, 32767);
}

} // namespace

void DecodeFrames16(std::span<const uint8_t> src, std::span<float> first, std::span<float> second) {
    const std::size_t frames = first.size();
    std::size_t f = 0;
    if (second.empty()) {
#if defined(__SSE2__)
        for (; f + 8 <= frames; f += 8) {
            const __m128i v = Load16Bytes(src, 2 * f);
            // Each sample doubled into a 32-bit lane, of which the high half is kept.
            _mm_storeu_ps(&first[f], ToFloat(HighHalves(_mm_unpacklo_epi16(v, v)), kFrom16));
            _mm_storeu_ps(&first[f + 4], ToFloat(HighHalves(_mm_unpackhi_epi16(v, v)), kFrom16));
        }
#endif
        for (; f < frames; ++f) {
            first[f] = static_cast<float>(Read16(src, f)) * kFrom16;
        }
        return;
    }
#if defined(__SSE2__)
    for (; f + 4 <= frames; f += 4) {
        // A frame per 32-bit lane: the first channel in its low half.
        const __m128i v = Load16Bytes(src, 4 * f);
        _mm_storeu_ps(&first[f], ToFloat(LowHalves(v), kFrom16));
        _mm_storeu_ps(&second[f], ToFloat(HighHalves(v), kFrom16));
    }
#endif
    for (; f < frames; ++f) {
        first[f] = static_cast<float>(Read16(src, 2 * f)) * kFrom16;
        second[f] = static_cast<float>(Read16(src, 2 * f + 1)) * kFrom16;
    }
}

void DecodeMeans16(std::span<const uint8_t> src, std::span<float> plane) {
    // The sum of two samples is exact in 17 bits, and halving it only changes the exponent.
    constexpr float kFromSum = kFrom16 / 2;
    const std::size_t frames = plane.size();
    std::size_t f = 0;
#if defined(__SSE2__)
    for (; f + 4 <= frames; f += 4) {
        const __m128i v = Load16Bytes(src, 4 * f);
        _mm_storeu_ps(&plane[f], ToFloat(_mm_add_epi32(LowHalves(v), HighHalves(v)), kFromSum));
    }
#endif
    for (; f < frames; ++f) {
        const int sum = Read16(src, 2 * f) + Read16(src, 2 * f + 1);
        plane[f] = static_cast<float>(sum) * kFromSum;
    }
}

void EncodeFrames16(std::span<const float> first, std::span<const float> second,
                    std::span<uint8_t> dst) {
    const std::size_t frames = first.size();
    std::size_t f = 0;
    if (second.empty()) {
#if defined(__SSE2__)
        for (; f + 8 <= frames; f += 8) {
            Store16Bytes(dst, 2 * f, Steps16x8(first, f));
        }
#endif
        for (; f < frames; ++f) {
            Write16(dst, f, Step16(first[f]));
        }
        return;
    }
#if defined(__SSE2__)
    for (; f + 8 <= frames; f += 8) {
        const __m128i a = Steps16x8(first, f);
        const __m128i b = Steps16x8(second, f);
        Store16Bytes(dst, 4 * f, _mm_unpacklo_epi16(a, b));
        Store16Bytes(dst, 4 * f + 16, _mm_unpackhi_epi16(a, b));
    }
#endif
    for (; f < frames; ++f) {
        Write16(dst, 2 * f, Step16(first[f]));
        Write16(dst, 2 * f + 1, Step16(second[f]));
    }
}

void Narrow24To16(std::span<const uint8_t> src, std::span<uint8_t> dst) {
    const std::size_t samples = dst.size() / 2;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight samples a step from two loads of 16 bytes, 12 apart: the last reads 4 bytes past its
    // samples, which the bound leaves inside src. The saturating pack is the clipping.
    for (; 3 * i + 28 <= src.size() && i + 8 <= samples; i += 8) {
        const __m128i low = Narrow24x4(Samples24x4(Load16Bytes(src, 3 * i)));
        const __m128i high = Narrow24x4(Samples24x4(Load16Bytes(src, 3 * i + 12)));
        Store16Bytes(dst, 2 * i, _mm_packs_epi32(low, high));
    }
#endif
    for (; i < samples; ++i) {
        Write16(dst, i, Narrow24(src, i));
    }
}

void Narrow64To32(std::span<const uint8_t> src, std::span<uint8_t> dst) {
    const std::size_t samples = dst.size() / 4;
    for (std::size_t i = 0; i < samples; ++i) {
        uint64_t u = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            u |= static_cast<uint64_t>(src[8 * i + b]) << (8 * b);
        }
        const auto s = static_cast<int64_t>(u);
        // Adding half a step would overflow only for the top 2^31 values, which clip.
        const int64_t rounded =
            s >= INT64_MAX - (int64_t{1} << 31) ? INT32_MAX : (s + (int64_t{1} << 31)) >> 32;
        const auto v = static_cast<uint32_t>(std::min<int64_t>(rounded, INT32_MAX));
        for (std::size_t b = 0; b < 4; ++b) {
            dst[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
        }
    }
}

} // namespace sonabrix
