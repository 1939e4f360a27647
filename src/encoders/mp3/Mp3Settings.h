// How an MP3 file is encoded: LAME's three ways of spending bits, as the lame program takes them.
//
//     Mp3Settings s;                          // lame -V4: VBR at LAME's default quality
//     s.mode = Mp3Mode::Cbr; s.kbps = 192;    // lame -b 192
//     s.mode = Mp3Mode::Abr; s.kbps = 160;    // lame --abr 160
//     s.mode = Mp3Mode::Vbr; s.quality = 0;   // lame -V0
//
// Mp3SettingsProblem says what is out of range before LAME is asked.
#pragma once

#include <cstdint>
#include <string>

#include <sonabrix/ContainerSettings.h>

namespace sonabrix {

enum class Mp3Mode : uint8_t {
    Cbr, // every frame at `kbps`
    Abr, // `kbps` on average over the file
    Vbr, // frames as large as `quality` needs
};

struct Mp3Settings {
    Mp3Mode mode = Mp3Mode::Vbr;
    // CBR: one of MPEG's rates, 8 to 320 (LAME takes the nearest its output rate has);
    // ABR: any whole number from 8 to 320. Unused by VBR.
    int32_t kbps = 128;
    // VBR: 0 (best, largest) up to but not including 10, fractions kept, as lame -V; 4 is
    // lame's own default. Unused by CBR and ABR.
    double quality = 4;
    // VBR: the rate no frame goes past, one of the CBR rates (lame -B); 0 for LAME's own.
    int32_t maxKbps = 0;

    bool operator==(const Mp3Settings&) const = default;
};

// Empty when LAME can take the settings, else why not ("MP3 CBR bitrate 100 kbit/s is not one
// of 8, 16, ..., 320").
std::string Mp3SettingsProblem(const Mp3Settings& settings);

// The MP3 settings a run's container settings ask for: the mode given, else CBR where a bitrate
// is given, else VBR; the bitrate (a whole number of kbit/s) is CBR's and ABR's rate and VBR's
// ceiling; 128 kbit/s and -V4 where not given. `problem` says what the settings ask that MP3
// cannot do.
Mp3Settings Mp3SettingsFrom(const ContainerSettings& settings, std::string& problem);

} // namespace sonabrix
