/*
 * Turns LIST INFO entries into Vorbis comments through one fixed table. VorbisCommentsOf walks the
 * entries in their stored order, looks up each id as text and leaves out those that give no new,
 * non-empty field.
 */
#include "encoders/VorbisComments.h"

#include <algorithm>
#include <array>

#include "fileio/MetadataText.h"

namespace sonabrix {
namespace {

constexpr std::array<InfoCommentName, 15> kNames = {{
    {"INAM", "TITLE"},
    {"IART", "ARTIST"},
    {"IPRD", "ALBUM"},
    {"ICRD", "DATE"},
    {"ITRK", "TRACKNUMBER"},
    {"IPRT", "TRACKNUMBER"},
    {"IGNR", "GENRE"},
    {"ICMT", "COMMENT"},
    {"ICOP", "COPYRIGHT"},
    {"ISFT", "ENCODER"},
    {"ITCH", "ENCODED_BY"},
    {"IENG", "ENGINEER"},
    {"ILNG", "LANGUAGE"},
    {"IKEY", "KEYWORDS"},
    {"ISBJ", "SUBJECT"},
}};

// The id's lowest byte is its first character: 0x4D414E49 gives "INAM".
std::string IdText(uint32_t id) {
    std::string text(4, ' ');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    }
    return text;
}

} // namespace

// The span views static storage, so it stays valid for the whole run of the program.
std::span<const InfoCommentName> InfoCommentNames() {
    return kNames;
}

std::vector<VorbisComment> VorbisCommentsOf(const WavMetadata& metadata) {
    std::vector<VorbisComment> comments;
    for (const InfoEntry& entry : metadata.info) {
        const std::string id = IdText(entry.id);
        const auto name =
            std::ranges::find_if(kNames, [&id](const InfoCommentName& n) { return n.info == id; });
        // A value ends at its first NUL, as a LIST INFO field does.
        const std::span<const uint8_t> value(entry.value.begin(),
                                             std::ranges::find(entry.value, uint8_t{0}));
        // The end test comes first because the lambda dereferences name. Duplicates are judged by
        // comment name, not id: of ITRK and IPRT, whichever is stored first gives TRACKNUMBER.
        if (name == kNames.end() || value.empty() ||
            std::ranges::any_of(
                comments, [name](const VorbisComment& c) { return c.name == name->comment; })) {
            continue;
        }
        comments.push_back({std::string(name->comment), DisplayText(value)});
    }
    return comments;
}

} // namespace sonabrix
