// Interleaved little-endian samples as the converter hands them out, turned into a host's sample
// type: integers left-justified to the target's width, integers to floating point over 2 to the
// power of their bits less one, floating point to integers by the same power, rounded to nearest
// and held to the integer's range (NaN as 0).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sonabrix {

// The converter's sample forms: 8-bit is unsigned, the others signed.
enum class StoredSamples : uint8_t { U8, S16, S24, S32, F32, F64 };

// The form of `bits` PCM or (isFloat) IEEE float samples; nothing for a width the converter
// never hands out.
std::optional<StoredSamples> StoredForm(uint16_t bits, bool isFloat);

// Bytes of one stored sample.
std::size_t StoredWidth(StoredSamples form);

// Turns the first out.size() samples of `bytes` (which hold at least that many) into `out`.
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<int16_t> out);
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<int32_t> out);
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<float> out);
void ConvertSamples(StoredSamples form, std::span<const uint8_t> bytes, std::span<double> out);

} // namespace sonabrix
