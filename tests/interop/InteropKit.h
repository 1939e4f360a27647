// What the interop tests share: our decode of a WAV file to 16-bit PCM, other tools' decodes,
// our encode of PCM into a format record, a music-like test signal, hashes and SNR.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/EncoderQuality.h>

namespace sonabrix::test {

// SHA-256 of the bytes, lower-case hex.
std::string Sha256Hex(std::span<const uint8_t> bytes);

// The file decoded by our WAV source and converter to 16-bit PCM at its own rate and channels,
// with the installed drivers.
std::vector<uint8_t> OurDecode(const std::string& path);

// ffmpeg's and sox's decodes to signed 16-bit little-endian PCM at the file's rate and
// channels; `log` receives what the tool wrote on standard error (its warnings).
std::vector<uint8_t> FfmpegDecode(const std::string& path, std::string* log = nullptr);
std::vector<uint8_t> SoxDecode(const std::string& path, std::string* log = nullptr);
// libsndfile's (sndfile-convert), the same.
std::vector<uint8_t> SndfileDecode(const std::string& path, std::string* log = nullptr);

// Interleaved 16-bit samples encoded by our writer into the format `record` at the searching
// encoders' `quality`, written to `path` as a WAV file, with the installed drivers; false when
// the writer refused.
bool OurEncode(std::span<const int16_t> samples, uint32_t rate, uint16_t channels,
               std::span<const uint8_t> record, const std::string& path,
               EncoderQuality quality = EncoderQuality::Default);

// A music-like signal from sox (a sweep and pink noise mixed differently per channel), the same
// every time.
std::vector<int16_t> MusicLike(double seconds, uint32_t rate, uint16_t channels);

// What a tool wrote on standard error less ffmpeg's notes that say nothing about the file: that
// a plain record names no speaker layout (every WAV file without an extensible record), that
// its reader hands the decoder several blocks at once (every IMA ADPCM file, its own too), and
// that it estimates the duration of compressed data from the byte rate (every file without a
// fact chunk), and that it ignores a fact count that gives more bits per sample than the
// record's wBitsPerSample (every MP3 file above one bit per sample: MP3 records say 0 bits, and
// ffmpeg warns of its own files so too), and that of a file with INFO and an ID3 chunk it shows
// the INFO tags.
std::string ToolWarnings(const std::string& log);

std::vector<int16_t> AsSamples(std::span<const uint8_t> bytes);
std::vector<uint8_t> AsBytes(std::span<const int16_t> samples);

// Signal-to-noise ratio of `test` against `reference` over the length of the reference, in dB.
double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> test);

} // namespace sonabrix::test
