/*
 * Turns a WAV file's LIST INFO entries into Vorbis comments by looking each id up in a fixed
 * table. The comments keep the order of the entries, and an entry with an id outside the table or
 * with no text is left out.
 */
#include "encoders/lossy/VorbisCommentList.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "fileio/MetadataText.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

struct CommentName {
    uint32_t id;
    std::string_view name;
};

// Ids may share a name: a source with both ITRK and IPRT gives two TRACKNUMBER comments, which the
// Vorbis comment format allows.
const std::array kNames{
    CommentName{FourCC("INAM"), "TITLE"},       CommentName{FourCC("IART"), "ARTIST"},
    CommentName{FourCC("IPRD"), "ALBUM"},       CommentName{FourCC("ICRD"), "DATE"},
    CommentName{FourCC("ITRK"), "TRACKNUMBER"}, CommentName{FourCC("IPRT"), "TRACKNUMBER"},
    CommentName{FourCC("IGNR"), "GENRE"},       CommentName{FourCC("ICMT"), "COMMENT"},
    CommentName{FourCC("ICOP"), "COPYRIGHT"},   CommentName{FourCC("ISFT"), "ENCODER"},
    CommentName{FourCC("ITCH"), "ENCODED_BY"},  CommentName{FourCC("ILNG"), "LANGUAGE"},
    CommentName{FourCC("IENG"), "ENGINEER"},    CommentName{FourCC("IKEY"), "KEYWORDS"},
    CommentName{FourCC("ISBJ"), "SUBJECT"},
};

} // namespace

std::vector<VorbisComment> VorbisCommentsOf(const WavMetadata& metadata) {
    std::vector<VorbisComment> comments;
    for (const InfoEntry& entry : metadata.info) {
        const auto name = std::ranges::find(kNames, entry.id, &CommentName::id);
        // A value ends at its first NUL, as a LIST INFO field does.
        const auto end = std::ranges::find(entry.value, uint8_t{0});
        const std::span<const uint8_t> value(entry.value.begin(), end);
        // Tested after the cut at the NUL, so a value that begins with one counts as empty.
        if (name == kNames.end() || value.empty()) {
            continue;
        }
        comments.push_back({std::string(name->name), DisplayText(value)});
    }
    return comments;
}

} // namespace sonabrix
