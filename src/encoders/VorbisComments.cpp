#include "encoders/VorbisComments.h"

#include <algorithm>
#include <array>

namespace sonabrix {
namespace {

constexpr std::array<InfoCommentName, 15> kNames = {{
    {"INAM", "TITLE"},
    {"IART", "ARTIST"},
    {"IPRD", "ALBUM"},
    {"ICRD", "DATE"},
    {"IPRT", "TRACKNUMBER"},
    {"ITRK", "TRACKNUMBER"},
    {"IGNR", "GENRE"},
    {"ICMT", "COMMENT"},
    {"ICOP", "COPYRIGHT"},
    {"ISFT", "ENCODER"},
    {"ITCH", "ENCODED_BY"},
    {"IENG", "ENGINEER"},
    {"ILNG", "LANGUAGE"},
    {"IKEY", "KEYWORDS"},
    {"IMUS", "COMPOSER"},
}};

std::string IdText(uint32_t id) {
    std::string text(4, ' ');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    }
    return text;
}

// The length of the UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t Utf8Sequence(std::span<const uint8_t> text, std::size_t at) {
    const uint8_t lead = text[at];
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size() || (length == 2 && lead < 0xC2)) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[at + i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool IsUtf8(std::span<const uint8_t> text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Sequence(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

} // namespace

std::span<const InfoCommentName> InfoCommentNames() {
    return kNames;
}

std::string AsUtf8(std::span<const uint8_t> text) {
    if (IsUtf8(text)) {
        return {text.begin(), text.end()};
    }
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const uint8_t byte : text) {
        if (byte < 0x80) {
            utf8.push_back(static_cast<char>(byte));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

std::vector<VorbisComment> VorbisCommentsOf(const WavMetadata& metadata) {
    std::vector<VorbisComment> comments;
    for (const InfoEntry& entry : metadata.info) {
        const std::string id = IdText(entry.id);
        const auto name =
            std::ranges::find_if(kNames, [&id](const InfoCommentName& n) { return n.info == id; });
        if (name == kNames.end() || entry.value.empty() ||
            std::ranges::any_of(
                comments, [name](const VorbisComment& c) { return c.name == name->comment; })) {
            continue;
        }
        comments.push_back({std::string(name->comment), AsUtf8(entry.value)});
    }
    return comments;
}

} // namespace sonabrix
