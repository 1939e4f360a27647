#include "sources/decoded/OggStart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sonabrix {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::size_t kSegmentsAt = 26;
constexpr uint8_t kFirstPage = 0x02;

} // namespace

bool FirstOggPacketStarts(FileRef& file, std::string_view head) {
    std::array<uint8_t, kPageHeader> page{};
    if (FileSeek(file, 0, platform::FILE_BEGIN) != 0 ||
        FileRead(file, page) != static_cast<int32_t>(page.size())) {
        return false;
    }
    if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S' || page[4] != 0 ||
        (page[5] & kFirstPage) == 0) {
        return false;
    }
    // The segment table, then the packet's bytes; a first packet held in fewer bytes than the
    // head is no such stream.
    std::vector<uint8_t> rest(page[kSegmentsAt] + head.size());
    const int32_t got = FileRead(file, rest);
    const std::size_t segments = page[kSegmentsAt];
    if (got < 0 || static_cast<std::size_t>(got) < rest.size()) {
        return false;
    }
    return std::equal(head.begin(), head.end(),
                      rest.begin() + static_cast<std::ptrdiff_t>(segments),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

} // namespace sonabrix
