/*
 * Builds patterned PCM files in memory and examines written files by two routes, the project's WAV
 * header reader and the external ffprobe command. FindChunk supplies the chunk position that
 * HeaderAgreesWithLength and DataOf apply to bytes loaded separately with ReadFile, so the file
 * must stay unchanged between the two reads.
 */
#include "WavFiles.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "TestSupport.h"
#include "fileio/FileRef.h"
#include "fileio/WavHeaderReader.h"
#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix::test {

ChunkLocation FindChunk(const std::string& path, const char (&id)[5]) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    const WavHeader header = ReadWavHeader(file);
    const auto chunk = std::ranges::find(header.chunks, FourCC(id), &WavChunk::id);
    // The end test must come first, since the end iterator can't be dereferenced; the limit keeps
    // the cast to int32_t from altering the offset.
    if (chunk == header.chunks.end() || chunk->offset > std::numeric_limits<int32_t>::max()) {
        return {};
    }
    return {static_cast<int32_t>(chunk->offset), SaturateCast<uint32_t>(chunk->size)};
}

std::vector<uint8_t> PcmWav(uint32_t rate, uint16_t channels, uint16_t bits, double seconds) {
    // A fractional frame is dropped: 0.5 s at 11025 Hz gives 5512 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    const std::size_t bytes = frames * channels * bits / 8;
    std::vector<uint8_t> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // i * 7 alone repeats every 256 bytes; i / 997 shifts it by one each 997 bytes, so byte
        // 997 is 68, not 67.
        data[i] = static_cast<uint8_t>((i * 7 + i / 997) & 0xFF);
    }
    return BuildRiff({PcmFmtChunk(rate, channels, bits), Chunk{"data", data, std::nullopt, true}});
}

bool HeaderAgreesWithLength(const std::string& path) {
    const auto bytes = ReadFile(path);
    // The length test guards the reads and keeps size() - 8 from wrapping.
    if (bytes.size() < 12 || ReadLE32(bytes, 0) != FourCC("RIFF") ||
        ReadLE32(bytes, 8) != FourCC("WAVE") || ReadLE32(bytes, 4) != bytes.size() - 8) {
        return false;
    }
    const ChunkLocation data = FindChunk(path, "data");
    const std::size_t end = static_cast<std::size_t>(data.offset) + data.size;
    // With offset 44 and size 5, end is 49, so lengths 50 and 49 both pass; an even size allows
    // only end itself.
    return data.offset != 0 &&
           (end + (data.size & 1) == bytes.size() || ((data.size & 1) == 1 && end == bytes.size()));
}

std::string FfprobeCodec(const std::string& path) {
    const CommandResult r = RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" +
        path + "' 2>/dev/null");
    if (r.status != 0) {
        return "";
    }
    return r.out.substr(0, r.out.find('\n'));
}

std::map<std::string, std::string> FfprobeTags(const std::string& path) {
    // One "TAG:key=value" line each; values with line ends of their own continue the last one.
    const std::string out = CommandOutput("ffprobe -v error -show_entries format_tags -of "
                                          "default=nw=1 '" +
                                          path + "'");
    std::map<std::string, std::string> tags;
    std::string* last = nullptr;
    for (std::size_t at = 0; at < out.size();) {
        // Without a final newline, find returns npos and min turns it into the output's end.
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (line.starts_with("TAG:") && equals != std::string::npos) {
            // Map insertions leave element addresses valid, so last can take continuation lines; a
            // repeated key overwrites its value.
            last = &tags[line.substr(4, equals - 4)];
            *last = line.substr(equals + 1);
        } else if (last) {
            *last += "\n" + line;
        }
        at = end + 1;
    }
    return tags;
}

std::vector<uint8_t> DataOf(const std::string& path) {
    const auto bytes = ReadFile(path);
    const ChunkLocation data = FindChunk(path, "data");
    // A declared size past the file's end is cut there; a missing chunk yields an empty vector.
    const auto end = std::min(bytes.size(), static_cast<std::size_t>(data.offset) + data.size);
    return {bytes.begin() + data.offset, bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace sonabrix::test
