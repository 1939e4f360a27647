// The line a conversion adds to a bext chunk's coding history, in the form of EBU R 98:
// "A=PCM,F=48000,W=16,M=stereo,T=Sonabrix 0.1" and CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sonabrix/AudioFormat.h>

namespace sonabrix {

// The line for an output of this format. A: PCM for integer PCM, MPEG1L3 or MPEG2L3 for
// MP3 (MPEG-2 below 32 kHz), and for the formats R 98 has no name for, IEEE_FLOAT, MS_ADPCM,
// IMA_ADPCM, ALAW, MULAW, GSM610 or the tag in hex; F: the rate; W: the bits per sample (not
// for MP3 and where the record gives none), B for MP3: the bit rate in kbit/s; M: mono,
// stereo or N-channel; T: this library and its version.
std::string CodingHistoryLine(const AudioFormat& format);

// The history with the line appended, after a CR LF that ends the last line where it has no
// line end.
std::vector<uint8_t> WithCodingHistoryLine(std::vector<uint8_t> history, const AudioFormat& format);

} // namespace sonabrix
