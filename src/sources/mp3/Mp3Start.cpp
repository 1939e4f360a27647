#include "sources/mp3/Mp3Start.h"

#include <algorithm>
#include <span>
#include <vector>

#include "sources/Id3v2Header.h"

namespace sonabrix {
namespace {

// Frames after the first that must continue its stream, unless the file ends before them.
constexpr int kFollowingFrames = 3;
// Taggers leave zeros after a tag's declared end; beyond this many it is not an MP3 file.
constexpr int64_t kMostPadding = 64 * 1024;
// The longest Layer III frame (320 kbit/s at 32 kHz, padded) is 1441 bytes.
constexpr std::size_t kFramesWindow = (kFollowingFrames + 1) * 1441 + 4;

int64_t ReadAt(FileRef& file, int64_t at, std::span<uint8_t> into) {
    if (FileSeek(file, at, platform::FILE_BEGIN) != at) {
        return -1;
    }
    return FileRead(file, into);
}

// Whether the frames after the first continue its stream, or the file ends where one would
// start (a short file), or an ID3v1 tag does.
bool Continues(std::span<const uint8_t> window, const MpegFrameHeader& first, bool fileEnds) {
    std::size_t at = 0;
    MpegFrameHeader current = first;
    for (int i = 0; i < kFollowingFrames; ++i) {
        at += static_cast<std::size_t>(current.length);
        if (fileEnds && at == window.size()) {
            return true;
        }
        if (at + 3 <= window.size() && window[at] == 'T' && window[at + 1] == 'A' &&
            window[at + 2] == 'G') {
            return true;
        }
        const auto next = ReadLayer3Header(window.subspan(std::min(at, window.size())));
        if (!next || !next->SameStream(first)) {
            return false;
        }
        current = *next;
    }
    return true;
}

} // namespace

std::optional<Mp3Start> FindMp3Start(FileRef& file) {
    std::vector<uint8_t> head(kId3v2HeaderBytes);
    const int64_t got = ReadAt(file, 0, head);
    if (got < 4) {
        return std::nullopt;
    }
    head.resize(static_cast<std::size_t>(got));
    Mp3Start start;
    start.tagBytes = Id3v2TagBytes(head);
    int64_t at = start.tagBytes;
    std::vector<uint8_t> window(kFramesWindow);
    for (;;) {
        const int64_t read = ReadAt(file, at, window);
        if (read < 4) {
            return std::nullopt;
        }
        const auto bytes = std::span(window).first(static_cast<std::size_t>(read));
        // Zeros after a tag are padding; a file of no tag starts with its first frame.
        const auto nonZero = std::ranges::find_if(bytes, [](uint8_t b) { return b != 0; });
        const auto skipped = static_cast<int64_t>(nonZero - bytes.begin());
        if (start.tagBytes > 0 && skipped > 0) {
            at += skipped;
            if (at - start.tagBytes > kMostPadding) {
                return std::nullopt;
            }
            continue;
        }
        const auto header = ReadLayer3Header(bytes);
        if (!header || !Continues(bytes, *header, read < static_cast<int64_t>(window.size()))) {
            return std::nullopt;
        }
        start.firstFrame = at;
        start.header = *header;
        return start;
    }
}

} // namespace sonabrix
