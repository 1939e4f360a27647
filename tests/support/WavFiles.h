// Generated PCM WAV files and the checks the suites make on written ones: where a chunk lies,
// that the header agrees with the file's length, and what the data chunk holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sonabrix::test {

struct ChunkLocation {
    int32_t offset = 0; // file offset of the chunk's first data byte; 0 when not found
    uint32_t size = 0;  // the size declared in the chunk's header
    bool operator==(const ChunkLocation&) const = default;
};

// The first chunk of this four-character id ("fmt " with its space) directly inside the file's
// RIFF WAVE chunk, as the WAV header reader finds it; (0, 0) when the file cannot be opened or
// holds no such chunk below 2 GiB.
ChunkLocation FindChunk(const std::string& path, const char (&id)[5]);

// A PCM WAV file of `seconds` of a changing pattern at the given format.
std::vector<uint8_t> PcmWav(uint32_t rate, uint16_t channels, uint16_t bits, double seconds);

// True when the file is a RIFF WAVE file whose RIFF size is its length - 8 and whose data chunk
// ends at the end of the file: with its pad byte, or at an odd size without it (a writer whose
// disk filled up has no room for it).
bool HeaderAgreesWithLength(const std::string& path);

// The codec of the file's first stream as ffprobe names it ("pcm_s16le", "mp3"); empty when
// ffprobe cannot read the file.
std::string FfprobeCodec(const std::string& path);

// The format tags ffprobe reads from a file ("title", "artist", ...); a command that fails is a
// test failure.
std::map<std::string, std::string> FfprobeTags(const std::string& path);

// The data chunk's bytes of a WAV file.
std::vector<uint8_t> DataOf(const std::string& path);

} // namespace sonabrix::test
