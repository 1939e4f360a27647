// The WAV handling the program does itself: writing a generated sample.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sonabrix::cli {

// A 16-bit PCM WAV file of interleaved samples.
bool WritePcmWav(const std::string& path, uint32_t rate, uint16_t channels,
                 std::span<const int16_t> samples);

} // namespace sonabrix::cli
