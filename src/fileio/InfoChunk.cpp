/*
 * Reads an INFO list into pairs of id and value, writes such pairs back and gives ids their
 * readable names. ParseInfoList leaves the splitting to ListSubchunks and cuts each value at its
 * NUL; InfoListBody puts the NUL back and leaves headers and padding to ByteSink. Values stay raw
 * bytes both ways, with no text encoding assumed.
 */
#include "fileio/InfoChunk.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "fileio/ListChunk.h"

namespace sonabrix {
namespace {

struct NamedId {
    std::string_view id;
    std::string_view name;
};

// The fields of the RIFF INFO list, and the ones ffmpeg, libsndfile and broadcast tools add.
constexpr std::array kNames{
    NamedId{"IARL", "Archival location"},
    NamedId{"IART", "Artist"},
    NamedId{"ICMS", "Commissioned"},
    NamedId{"ICMT", "Comment"},
    NamedId{"ICOP", "Copyright"},
    NamedId{"ICRD", "Creation date"},
    NamedId{"ICRP", "Cropped"},
    NamedId{"IDIM", "Dimensions"},
    NamedId{"IDPI", "Dots per inch"},
    NamedId{"IENG", "Engineer"},
    NamedId{"IGNR", "Genre"},
    NamedId{"IKEY", "Keywords"},
    NamedId{"ILGT", "Lightness"},
    NamedId{"IMED", "Medium"},
    NamedId{"INAM", "Title"},
    NamedId{"IPLT", "Palette"},
    NamedId{"IPRD", "Product"},
    NamedId{"ISBJ", "Subject"},
    NamedId{"ISFT", "Software"},
    NamedId{"ISHP", "Sharpness"},
    NamedId{"ISRC", "Source"},
    NamedId{"ISRF", "Source form"},
    NamedId{"ITCH", "Technician"},
    NamedId{"ITRK", "Track number"},
    NamedId{"IPRT", "Part"},
    NamedId{"IFRM", "Parts in total"},
    NamedId{"ILNG", "Language"},
    NamedId{"ISMP", "SMPTE time code"},
    NamedId{"IDIT", "Digitization time"},
    NamedId{"ILIC", "Licence"},
    NamedId{"TLEN", "Length"},
};

std::vector<uint8_t> UpToNul(std::span<const uint8_t> bytes) {
    return {bytes.begin(), std::ranges::find(bytes, uint8_t{0})};
}

} // namespace

std::optional<std::vector<InfoEntry>> ParseInfoList(const ChunkFields& list, std::string& why) {
    const auto chunks = ListSubchunks(list, why);
    // ListSubchunks has already set `why`.
    if (!chunks) {
        return std::nullopt;
    }
    std::vector<InfoEntry> fields;
    for (const Subchunk& c : *chunks) {
        // Fields keep the order of the list, and an id that occurs twice gives two entries.
        fields.push_back({c.id, UpToNul(c.body)});
    }
    return fields;
}

std::vector<uint8_t> InfoListBody(const std::vector<InfoEntry>& fields) {
    ByteSink chunks;
    for (const InfoEntry& field : fields) {
        std::vector<uint8_t> value = field.value;
        // The NUL counts in the chunk's size: "abc" is stored with size 4 and no pad, "ab" with
        // size 3 and a pad byte behind it.
        value.push_back(0);
        chunks.Chunk(field.id, value);
    }
    return ListBody(FourCC("INFO"), chunks.bytes());
}

std::string InfoFieldName(uint32_t id) {
    const std::string text = IdText(id);
    // IdText gives exactly four characters, so the whole id is compared, case included: "inam"
    // finds nothing.
    const auto named = std::ranges::find(kNames, std::string_view(text), &NamedId::id);
    return named == kNames.end() ? std::string() : std::string(named->name);
}

bool IsInfoId(const std::string& text) {
    // Spaces pass, so an id padded with them is accepted. A byte of 0x80 or more fails whether
    // char is signed, where it is negative, or unsigned, where it is above the range.
    return text.size() == 4 &&
           std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; });
}

} // namespace sonabrix
