// FLAC, Ogg Vorbis and Opus files made for a test in its own folder by the reference encoders
// (flac, oggenc, opusenc) or by ffmpeg, from a signal sox makes, and the reference decoders'
// output beside them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "TestSupport.h"

namespace sonabrix::test {

// The first of `tools` that is not on PATH; empty when all are.
std::string MissingTool(std::initializer_list<std::string_view> tools);

// Runs `command` in `dir` with the shell; true when it succeeded, else a test failure naming
// the command and its standard error.
bool RunIn(const TempDir& dir, const std::string& command);

// `dir`/name: a WAV file of `seconds` of sweeps, noises and tones, another one in each of up
// to 8 channels (the fourth, a 5.1 file's LFE, a low tone), the same every time, at the given
// shape (bits 8, 16, 24 or 32).
bool MakeSignal(const TempDir& dir, const std::string& name, uint32_t rate, uint16_t channels,
                uint16_t bits, double seconds);

} // namespace sonabrix::test
