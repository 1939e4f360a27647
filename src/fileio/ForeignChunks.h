// A RIFF/WAVE file's bytes other than its audio, as flac --keep-foreign-metadata keeps them in
// FLAC APPLICATION blocks of id "riff": the 12-byte RIFF header, each chunk before the data
// whole (its pad byte too), the data chunk's 8-byte header, then each chunk after the data. From
// these and the samples, `flac -d --keep-foreign-metadata` gives back the file byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonabrix {

// The parts of the file at `path`, in file order; nullopt when it is no plain RIFF/WAVE file
// (RF64 and RIFX are not kept), its chunks do not lie within it, its data is not whole frames
// of its "fmt " record, or a part is larger than one FLAC metadata block holds.
std::optional<std::vector<std::vector<uint8_t>>> ReadForeignChunks(const std::string& path);

} // namespace sonabrix
