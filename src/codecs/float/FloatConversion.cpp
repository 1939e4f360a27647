#include "codecs/float/FloatConversion.h"

#include "codecs/float/FloatSamples.h"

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

template <unsigned Bits>
void Encode(std::span<const uint8_t> src, std::span<uint8_t> dst, std::size_t samples) {
    const uint8_t* in = src.data();
    uint8_t* out = dst.data();
    for (std::size_t i = 0; i < samples; ++i) {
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
