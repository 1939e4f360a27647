#include "codecs/float/FloatConversion.h"

#include <algorithm>
#include <cstring>

#include "codecs/float/FloatSamples.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sonabrix {
namespace {

using namespace floatpcm;

// The callers hand whole samples: src and dst hold `samples` of their widths.
template <unsigned SourceBits, unsigned Bits>
void Decode(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t samples) {
    const uint8_t* in = src.data();
    uint8_t* out = dst.data();
    for (std::size_t i = 0; i < samples; ++i) {
        double v = 0;
        if constexpr (SourceBits == 32) {
            v = ReadFloat32(in + i * 4);
        } else {
            v = ReadFloat64(in + i * 8);
        }
        WritePcm<Bits>(ToInteger<Bits>(v), out + i * (Bits / 8));
    }
}

// The first samples of 16-bit PCM to float eight at a time, the same exact values as ToFloat:
// every x86-64 processor has SSE2, and x86 keeps integers and floats little-endian, as the files
// do, so bytes move to and from vectors by memcpy. Returns how many samples it converted.
std::size_t EncodeSixteenInVectors([[maybe_unused]] const uint8_t* in,
                                   [[maybe_unused]] uint8_t* out,
                                   [[maybe_unused]] std::size_t samples) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(1.0f / 32768);
    for (; i + 8 <= samples; i += 8) {
        __m128i v;
        std::memcpy(&v, in + 2 * i, sizeof v);
        // Each sample in the top half of a lane, then shifted down with its sign.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        const __m128 first = _mm_mul_ps(_mm_cvtepi32_ps(low), step);
        const __m128 second = _mm_mul_ps(_mm_cvtepi32_ps(high), step);
        std::memcpy(out + 4 * i, &first, sizeof first);
        std::memcpy(out + 4 * i + 16, &second, sizeof second);
    }
#endif
    return i;
}

// PCM to float of FloatBits: s / 2^(bits-1), exact for every depth in 64 bits and up to 24 in
// 32.
template <unsigned Bits, unsigned FloatBits>
void Encode(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t samples) {
    const uint8_t* in = src.data();
    uint8_t* out = dst.data();
    std::size_t i = 0;
    if constexpr (FloatBits == 64) {
        constexpr double kStep = 1.0 / static_cast<double>(uint64_t{1} << (Bits - 1));
        for (; i < samples; ++i) {
            WriteFloat64(static_cast<double>(ReadPcm<Bits>(in + i * (Bits / 8))) * kStep,
                         out + i * 8);
        }
        return;
    }
    if constexpr (Bits == 16) {
        i = EncodeSixteenInVectors(in, out, samples);
    }
    for (; i < samples; ++i) {
        WriteFloat32(ToFloat<Bits>(ReadPcm<Bits>(in + i * (Bits / 8))), out + i * 4);
    }
}

// Float of one width to the other: widening is exact, narrowing rounds to the nearest float.
// The same width is a copy.
template <unsigned SourceBits, unsigned Bits>
void Refloat(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t samples) {
    if constexpr (SourceBits == Bits) {
        std::copy_n(src.begin(), samples * (Bits / 8), dst.begin());
    } else {
        for (std::size_t i = 0; i < samples; ++i) {
            if constexpr (Bits == 64) {
                WriteFloat64(ReadFloat32(src.data() + i * 4), dst.data() + i * 8);
            } else {
                WriteFloat32(static_cast<float>(ReadFloat64(src.data() + i * 8)),
                             dst.data() + i * 4);
            }
        }
    }
}

using Converter = void (*)(std::span<const uint8_t>, std::span<uint8_t>, std::size_t);

template <unsigned SourceBits> Converter DecoderTo(uint16_t bits) {
    switch (bits) {
    case 8:
        return Decode<SourceBits, 8>;
    case 16:
        return Decode<SourceBits, 16>;
    case 24:
        return Decode<SourceBits, 24>;
    default:
        return Decode<SourceBits, 32>;
    }
}

template <unsigned FloatBits> Converter EncoderFrom(uint16_t bits) {
    switch (bits) {
    case 8:
        return Encode<8, FloatBits>;
    case 16:
        return Encode<16, FloatBits>;
    case 24:
        return Encode<24, FloatBits>;
    default:
        return Encode<32, FloatBits>;
    }
}

Converter RefloatOf(uint16_t sourceBits, uint16_t bits) {
    if (sourceBits == 32) {
        return bits == 32 ? Refloat<32, 32> : Refloat<32, 64>;
    }
    return bits == 32 ? Refloat<64, 32> : Refloat<64, 64>;
}

} // namespace

FloatConversion::FloatConversion(Direction direction, const SampleLayout& source,
                                 const SampleLayout& destination)
    // The cut last frame of unsigned 8-bit PCM is completed with its silence, 0x80.
    : FrameConversion(source.blockAlign, destination.blockAlign,
                      direction == Direction::PcmToFloat && source.bits == 8 ? 0x80 : 0),
      channels_(source.channels) {
    switch (direction) {
    case Direction::PcmToFloat:
        converter_ =
            destination.bits == 64 ? EncoderFrom<64>(source.bits) : EncoderFrom<32>(source.bits);
        break;
    case Direction::FloatToPcm:
        converter_ =
            source.bits == 32 ? DecoderTo<32>(destination.bits) : DecoderTo<64>(destination.bits);
        break;
    case Direction::FloatToFloat:
        converter_ = RefloatOf(source.bits, destination.bits);
        break;
    }
}

void FloatConversion::ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                    std::size_t frames) {
    converter_(src, dst, frames * channels_);
}

} // namespace sonabrix
