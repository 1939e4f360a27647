/*
 * Adds one metadata block at a time to the caller's WavMetadata, choosing by the block's type.
 * Comments go one by one to AddVorbisComment, a picture passes on its type, MIME type and size but
 * not its data, and a cue sheet's track becomes a cue and a label tied by one id. Other block
 * types change nothing.
 */
#include "sources/flac/FlacMetadata.h"

#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "platform/Bytes.h"
#include "sources/decoded/VorbisComments.h"

namespace sonabrix {
namespace {

void AddComments(const FLAC__StreamMetadata_VorbisComment& block, WavMetadata& metadata) {
    if (block.comments == nullptr) {
        return;
    }
    for (const auto& entry : std::span(block.comments, block.num_comments)) {
        if (entry.entry != nullptr) {
            AddVorbisComment(std::span(entry.entry, entry.length), metadata);
        }
    }
}

std::string TrackLabel(unsigned number) {
    char text[16];
    std::snprintf(text, sizeof text, "Track %02u", number);
    return text;
}

void AddCueSheet(const FLAC__StreamMetadata_CueSheet& sheet, WavMetadata& metadata) {
    if (sheet.tracks == nullptr) {
        return;
    }
    for (const auto& track : std::span(sheet.tracks, sheet.num_tracks)) {
        // The lead-out track marks the end, no place in the audio.
        if (track.number == 170 || track.number == 255 || track.num_indices == 0 ||
            track.indices == nullptr) {
            continue;
        }
        const auto indices = std::span(track.indices, track.num_indices);
        const FLAC__StreamMetadata_CueSheet_Index* start = &indices.front();
        for (const auto& index : indices) {
            if (index.number == 1) {
                start = &index;
                break;
            }
        }
        // An index's offset counts from its track's start: a track at 588000 with its index at
        // 1176 starts at frame 589176.
        const uint64_t frame = track.offset + start->offset;
        // The first test catches a 64-bit sum that wrapped round to a small frame; the second
        // keeps the cast to 32 bits below from dropping high bits.
        if (frame < track.offset || frame > std::numeric_limits<uint32_t>::max()) {
            metadata.warnings.push_back("the cue sheet's track " + std::to_string(track.number) +
                                        " starts past what a cue point holds: skipped");
            continue;
        }
        // Ids run on from the cues already held, so a skipped track leaves no gap: if track 1 is
        // skipped in an empty list, track 2 gets id 1 and position 0, still labelled "Track 02".
        const auto id = static_cast<uint32_t>(metadata.cues.size() + 1);
        metadata.cues.push_back({id, id - 1, FourCC("data"), 0, 0, static_cast<uint32_t>(frame)});
        const std::string label = TrackLabel(track.number);
        metadata.cueTexts.push_back({FourCC("labl"), id, {label.begin(), label.end()}});
    }
}

} // namespace

void AddFlacBlock(const FLAC__StreamMetadata& block, WavMetadata& metadata) {
    switch (block.type) {
    case FLAC__METADATA_TYPE_VORBIS_COMMENT:
        AddComments(block.data.vorbis_comment, metadata);
        break;
    case FLAC__METADATA_TYPE_PICTURE:
        AddPicture(block.data.picture.type,
                   block.data.picture.mime_type ? block.data.picture.mime_type : "",
                   block.data.picture.data_length, metadata);
        break;
    case FLAC__METADATA_TYPE_CUESHEET:
        AddCueSheet(block.data.cue_sheet, metadata);
        break;
    default:
        break;
    }
}

} // namespace sonabrix
