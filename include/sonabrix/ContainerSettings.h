// What a run asks of the writer of its container beside the PCM's shape: the knobs of the
// encoders that FLAC, Ogg Vorbis, Opus and MP3 files are made with. Each writer reads the fields
// that mean something to it and leaves the rest; a field not set is the writer's default.
//
//     ContainerSettings settings;
//     settings.flacLevel = 8;             // flac -8
//     settings.vbrQuality = 2;            // lame -V2, oggenc -q2
//     settings.bitrate = 96000;           // opusenc --bitrate 96
//     settings.application = OpusApplication::Voip;
//     control.WriterSettings(settings);   // taken by every later run of the control
//
// CheckContainerSettings says what is outside the ranges below before a run starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sonabrix/Export.h>

namespace sonabrix {

// How a bitrate is kept: exactly (CBR), on average over the file (ABR), or as the ceiling a
// quality aims under (VBR, the writer's choice of the frames' sizes).
enum class BitrateMode : int32_t { CBR = 1, ABR = 2, VBR = 3 };

// What the Opus encoder tunes for (opusenc's --music / --speech, Opus's low-delay mode).
enum class OpusApplication : int32_t { Audio = 1, Voip = 2, LowDelay = 3 };

struct ContainerSettings {
    // FLAC compression level, 0 (fastest) to 8 (smallest), as flac -0 .. -8; 5 when not set.
    std::optional<int32_t> flacLevel;
    // A variable-bitrate quality. Vorbis: -1 (smallest) to 10 (best), as oggenc -q. MP3: 0 (best)
    // to 9 (smallest), as lame -V. Fractions are kept where the encoder takes them.
    std::optional<double> vbrQuality;
    // A bitrate in bit/s (Opus, Vorbis's nominal rate, MP3's CBR/ABR rate); the writer's default
    // or the quality above when not set. Where both are set, the bitrate holds.
    std::optional<int64_t> bitrate;
    // How `bitrate` is kept; VBR when not set, except MP3's CBR where only a bitrate is given.
    std::optional<BitrateMode> bitrateMode;
    // Opus only; Audio when not set.
    std::optional<OpusApplication> application;

    bool operator==(const ContainerSettings&) const = default;
};

// Empty when every field set lies in its range; else the text that says which is not
// ("FLAC level 9 is not one of 0 to 8").
SONABRIX_API std::string CheckContainerSettings(const ContainerSettings& settings);

// "cbr", "abr", "vbr" and "audio", "voip", "lowdelay", as the command line and Python take them.
SONABRIX_API std::optional<BitrateMode> BitrateModeNamed(std::string_view name);
SONABRIX_API std::optional<OpusApplication> OpusApplicationNamed(std::string_view name);

} // namespace sonabrix
