/*
 * Sorts Vorbis comments and pictures into a WavMetadata. AddVorbisComments feeds a library's
 * arrays one by one to AddVorbisComment, which puts a comment with a known name into info, names
 * an unknown one in dropped, and adds a warning for one that is malformed or too large. Pictures
 * are only ever named in dropped, never stored.
 */
#include "sources/decoded/VorbisComments.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "fileio/MetadataReader.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

// comment has to be in upper case, since it is compared with the result of Upper.
struct FieldName {
    std::string_view comment;
    uint32_t id;
};

// Searched from the front for an exact name. Two names may share an id: a file with both COMMENT
// and DESCRIPTION gets two ICMT entries.
const std::array kFields{
    FieldName{"TITLE", FourCC("INAM")},       FieldName{"ARTIST", FourCC("IART")},
    FieldName{"ALBUM", FourCC("IPRD")},       FieldName{"DATE", FourCC("ICRD")},
    FieldName{"TRACKNUMBER", FourCC("ITRK")}, FieldName{"GENRE", FourCC("IGNR")},
    FieldName{"COMMENT", FourCC("ICMT")},     FieldName{"DESCRIPTION", FourCC("ICMT")},
    FieldName{"COPYRIGHT", FourCC("ICOP")},   FieldName{"ENCODER", FourCC("ISFT")},
    FieldName{"ENCODED_BY", FourCC("ITCH")},  FieldName{"LANGUAGE", FourCC("ILNG")},
    FieldName{"ENGINEER", FourCC("IENG")},    FieldName{"KEYWORDS", FourCC("IKEY")},
    FieldName{"SUBJECT", FourCC("ISBJ")},
};

// The picture types of ID3v2's APIC frame, which FLAC's PICTURE block shares.
constexpr std::array<std::string_view, 21> kPictureTypes{"other",
                                                         "file icon",
                                                         "other file icon",
                                                         "front cover",
                                                         "back cover",
                                                         "leaflet page",
                                                         "media",
                                                         "lead artist",
                                                         "artist",
                                                         "conductor",
                                                         "band",
                                                         "composer",
                                                         "lyricist",
                                                         "recording location",
                                                         "during recording",
                                                         "during performance",
                                                         "screen capture",
                                                         "bright coloured fish",
                                                         "illustration",
                                                         "band logotype",
                                                         "publisher logotype"};

std::string Upper(std::span<const uint8_t> bytes) {
    std::string name(bytes.begin(), bytes.end());
    // std::toupper is undefined for negative values other than EOF, so the bytes of UTF-8 text
    // must reach it as unsigned char.
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

} // namespace

void AddVorbisComment(std::span<const uint8_t> comment, WavMetadata& metadata) {
    // The first "=" divides name from value, so "title=a=b" becomes TITLE with the value "a=b".
    const auto equals = std::ranges::find(comment, uint8_t{'='});
    if (equals == comment.end()) {
        metadata.warnings.push_back("a Vorbis comment without \"=\" was skipped");
        return;
    }
    const std::string name =
        Upper(comment.first(static_cast<std::size_t>(equals - comment.begin())));
    // Skips the "=" itself. When nothing follows it the value is empty, and a known name still
    // gets its field.
    const auto value = comment.subspan(static_cast<std::size_t>(equals - comment.begin()) + 1);
    // The name is looked up before the size is checked, so a large embedded picture ends among the
    // dropped items and not as a size warning.
    const auto field = std::ranges::find(kFields, name, &FieldName::comment);
    if (field == kFields.end()) {
        // A picture in a comment is base64 of a PICTURE block: named, not decoded.
        metadata.dropped.push_back(name == "METADATA_BLOCK_PICTURE" ? "picture (" + name + ")"
                                                                    : "Vorbis comment " + name);
        return;
    }
    if (value.size() > kMaxMetadataChunk) {
        metadata.warnings.push_back("the Vorbis comment " + name + " of " +
                                    std::to_string(value.size()) + " bytes is too large: skipped");
        return;
    }
    // A value ends at a NUL in a LIST INFO field.
    const auto nul = std::ranges::find(value, uint8_t{0});
    // Without a NUL the search returns the value's end and the whole value is taken. Repeated
    // names are not merged: two ARTIST comments add two IART entries.
    metadata.info.push_back({field->id, {value.begin(), nul}});
}

void AddVorbisComments(const char* const* comments, const int* lengths, int count,
                       WavMetadata& metadata) {
    if (comments == nullptr || lengths == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A negative length would turn into a huge size_t in the cast below; such entries and null
        // texts are passed over without a warning.
        if (comments[i] != nullptr && lengths[i] >= 0) {
            const std::string_view text(comments[i], static_cast<std::size_t>(lengths[i]));
            // The temporary vector lives until the call returns, long enough for the span made
            // from it.
            AddVorbisComment(std::vector<uint8_t>(text.begin(), text.end()), metadata);
        }
    }
}

void AddPicture(uint32_t type, std::string_view mime, uint64_t bytes, WavMetadata& metadata) {
    // Type 3 gives "picture (front cover, image/png, 2048 bytes)"; 21, the first beyond the table,
    // gives "type 21".
    const std::string kind = type < kPictureTypes.size() ? std::string(kPictureTypes[type])
                                                         : "type " + std::to_string(type);
    metadata.dropped.push_back("picture (" + kind + ", " + std::string(mime) + ", " +
                               std::to_string(bytes) + " bytes)");
}

} // namespace sonabrix
