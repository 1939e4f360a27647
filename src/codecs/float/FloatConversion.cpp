#include "codecs/float/FloatConversion.h"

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

template <unsigned Bits>
void Encode(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t samples) {
    const uint8_t* in = src.data();
    uint8_t* out = dst.data();
    std::size_t i = 0;
    if constexpr (Bits == 16) {
        i = EncodeSixteenInVectors(in, out, samples);
    }
    for (; i < samples; ++i) {
        WriteFloat32(ToFloat<Bits>(ReadPcm<Bits>(in + i * (Bits / 8))), out + i * 4);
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

Converter EncoderFrom(uint16_t bits) {
    switch (bits) {
    case 8:
        return Encode<8>;
    case 16:
        return Encode<16>;
    case 24:
        return Encode<24>;
    default:
        return Encode<32>;
    }
}

} // namespace

FloatConversion::FloatConversion(Direction direction, const SampleLayout& source,
                                 const SampleLayout& destination)
    // The cut last frame of unsigned 8-bit PCM is completed with its silence, 0x80.
    : FrameConversion(source.blockAlign, destination.blockAlign,
                      direction == Direction::PcmToFloat && source.bits == 8 ? 0x80 : 0),
      channels_(source.channels) {
    if (direction == Direction::PcmToFloat) {
        converter_ = EncoderFrom(source.bits);
    } else {
        converter_ =
            source.bits == 32 ? DecoderTo<32>(destination.bits) : DecoderTo<64>(destination.bits);
    }
}

void FloatConversion::ConvertFrames(std::span<const uint8_t> src, std::span<uint8_t> dst,
                                    std::size_t frames) {
    converter_(src, dst, frames * channels_);
}

} // namespace sonabrix
