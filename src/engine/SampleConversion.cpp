/*
 * Converts little-endian stored PCM to 16-bit or 32-bit integers, float or double. Convert picks
 * the stored form once per buffer, and ConvertAs then runs a loop compiled for that form and
 * output type. Integer input goes through a common 32-bit left-justified value, floating-point
 * input through double.
 */
#include "engine/SampleConversion.h"

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace sonabrix {
namespace {

constexpr double kFullScale = 2147483648.0; // 2^31: a left-justified sample's range

constexpr std::size_t WidthOf(StoredSamples form) {
    switch (form) {
    case StoredSamples::U8:
        return 1;
    case StoredSamples::S16:
        return 2;
    case StoredSamples::S24:
        return 3;
    case StoredSamples::F64:
        return 8;
    // S32 and F32.
    default:
        return 4;
    }
}

// The stored sample at `p`, left-justified in 32 bits.
template <StoredSamples Form> int32_t Justified(const uint8_t* p) {
    // Flipping the top bit turns unsigned 8-bit, whose silence is 0x80, into two's complement:
    // 0x80 becomes 0, and 0x00 becomes the most negative value.
    if constexpr (Form == StoredSamples::U8) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0] ^ 0x80u) << 24);
    } else if constexpr (Form == StoredSamples::S16) {
        // Bytes 0x34 0x12 give 0x12340000. Assembling by shifts makes the result independent of
        // the host's byte order.
        return static_cast<int32_t>((uint32_t{p[0]} | uint32_t{p[1]} << 8) << 16);
    } else if constexpr (Form == StoredSamples::S24) {
        return static_cast<int32_t>((uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16)
                                    << 8);
    } else {
        return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                    uint32_t{p[3]} << 24);
    }
}

template <StoredSamples Form> double Floating(const uint8_t* p) {
    if constexpr (Form == StoredSamples::F32) {
        // The four bytes are assembled as for S32, then reinterpreted as a float without changing
        // a bit.
        return std::bit_cast<float>(Justified<StoredSamples::S32>(p));
    } else {
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) {
            bits = bits << 8 | p[i];
        }
        return std::bit_cast<double>(bits);
    }
}

// A floating-point sample as an integer of T's width.
template <typename T> T Scaled(double v) {
    // 32768 for int16_t and 2^31 for int32_t, both exact in a double.
    constexpr double scale = double(std::numeric_limits<T>::max()) + 1.0;
    const double r = std::nearbyint(v * scale);
    // True just for NaN, which becomes silence; converting NaN to an integer would be undefined
    // behaviour.
    if (!(r == r)) {
        return 0;
    }
    // Clamping comes before the cast, as an out-of-range conversion is undefined too. An int16_t
    // sample of 1.0 scales to 32768 and is stored as 32767, while -1.0 fits exactly as -32768.
    if (r >= scale) {
        return std::numeric_limits<T>::max();
    }
    return r <= -scale ? std::numeric_limits<T>::min() : static_cast<T>(r);
}

// The length of `out` sets how many samples are read, so `bytes` must hold at least that many
// times the stored width.
template <StoredSamples Form, typename T>
void ConvertAs(std::span<const uint8_t> bytes, std::span<T> out) {
    constexpr std::size_t width = WidthOf(Form);
    const uint8_t* p = bytes.data();
    constexpr bool floatData = Form == StoredSamples::F32 || Form == StoredSamples::F64;
    for (T& sample : out) {
        if constexpr (floatData && std::is_floating_point_v<T>) {
            sample = static_cast<T>(Floating<Form>(p));
        } else if constexpr (floatData) {
            sample = Scaled<T>(Floating<Form>(p));
        } else if constexpr (std::is_floating_point_v<T>) {
            // S16 -32768 gives exactly -1.0, and 32767 gives just under 1.0. The division is done
            // in double, so a float output is rounded once.
            sample = static_cast<T>(Justified<Form>(p) / kFullScale);
        } else {
            // Shifts by 16 for int16_t and by 0 for int32_t. Low bits are dropped, not rounded as
            // in Scaled: S24 255 becomes 0, and -1 stays -1.
            sample = static_cast<T>(Justified<Form>(p) >> (32 - 8 * sizeof(T)));
        }
        p += width;
    }
}

template <typename T>
void Convert(StoredSamples form, std::span<const uint8_t> bytes, std::span<T> out) {
    switch (form) {
    case StoredSamples::U8:
        return ConvertAs<StoredSamples::U8>(bytes, out);
    case StoredSamples::S16:
        return ConvertAs<StoredSamples::S16>(bytes, out);
    case StoredSamples::S24:
        return ConvertAs<StoredSamples::S24>(bytes, out);
    case StoredSamples::S32:
        return ConvertAs<StoredSamples::S32>(bytes, out);
    case StoredSamples::F32:
        return ConvertAs<StoredSamples::F32>(bytes, out);
    case StoredSamples::F64:
        return ConvertAs<StoredSamples::F64>(bytes, out);
    }
}

} // namespace

// Empty for any width without a stored form, such as 16-bit float or 20-bit integer. Integer 8-bit
// is taken as unsigned, the wider ones as signed.
std::optional<StoredSamples> StoredForm(uint16_t bits, bool isFloat) {
    if (isFloat) {
        return bits == 32   ? std::optional(StoredSamples::F32)
               : bits == 64 ? std::optional(StoredSamples::F64)
                            : std::nullopt;
    }
    switch (bits) {
    case 8:
        return StoredSamples::U8;
    case 16:
        return StoredSamples::S16;
    case 24:
        return StoredSamples::S24;
    case 32:
        return StoredSamples::S32;
    default:
        return std::nullopt;
    }
}

std::size_t StoredWidth(StoredSamples form) {
    return WidthOf(form);
}

void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<int16_t> out) {
    Convert(form, bytes, out);
}
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<int32_t> out) {
    Convert(form, bytes, out);
}
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<float> out) {
    Convert(form, bytes, out);
}
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<double> out) {
    Convert(form, bytes, out);
}

} // namespace sonabrix
