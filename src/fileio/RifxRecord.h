// The format record of a big-endian RIFX file. Its fields are stored most significant byte
// first; the rest of the library reads records little-endian, so each field whose width is
// known is turned round once, where the header is read.
#pragma once

#include <cstdint>
#include <span>

namespace sonabrix {

// Reverses the bytes of every field of the record: the fixed part, and the extension of the
// formats whose extension is a row of known fields (WAVE_FORMAT_EXTENSIBLE, MS and IMA ADPCM,
// GSM 6.10, MPEG Layer-3); other extensions are opaque and kept as stored. The extensible
// sub-format GUID is read in either form writers store it in (sox's, libsndfile's). Fields that
// the record holds only in part are left as they are.
//   record: a "fmt " chunk's bytes as a RIFX file stores them; rewritten in place.
void SwapRifxRecord(std::span<uint8_t> record);

} // namespace sonabrix
