// Identifies a WAV file's format tag by looking it up in the codec catalogue. The last tag found
// is kept once per thread, like the catalogue it comes from.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/acm/WaveFormat.h"

namespace sonabrix {

// Fills record with the first 18 bytes of the file's "fmt " chunk (a 16-byte chunk leaves
// cbSize zero); 0 on success, 1 when the file is missing, has no "data" or "fmt " chunk, has a
// fmt chunk shorter than 16 bytes, or cannot be opened.
int32_t ReadSourceFormat(const std::string& fileName, std::span<uint8_t, kWaveFormatSize> record);

// Looks the file's format tag up among the catalogue's stored formats, in catalogue order; the
// first hit sets SourceTagName and SourceTagNumber. A file that cannot be read is looked up as
// tag 0. When nothing is found both keep their values.
void IdentifySourceFormat(const std::string& fileName);

// The name of the tag found last, without the NULs of its name area; empty until one is found.
const std::string& SourceTagName();
// The tag found last, 0 to 65535; 0 until one is found.
int32_t SourceTagNumber();

} // namespace sonabrix
