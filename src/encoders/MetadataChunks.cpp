/*
 * Serialises metadata into one block of RIFF chunks by appending to a single byte sink, after
 * mapping the positions once so that the chunks are all built from the same mapped copy.
 */
#include "encoders/MetadataChunks.h"

#include "encoders/CodingHistory.h"
#include "fileio/BextChunk.h"
#include "fileio/ChunkBytes.h"
#include "fileio/CueChunks.h"
#include "fileio/InfoChunk.h"
#include "fileio/SamplerChunk.h"

namespace sonabrix {

std::vector<uint8_t> MetadataChunks(const WavMetadata& metadata, const PositionMap& map,
                                    const AudioFormat& format) {
    if (metadata.Empty()) {
        return {};
    }
    const WavMetadata m = MapPositions(metadata, map);
    ByteSink out;
    // Stored lists win: when there are some, the separate fields are not written.
    if (!m.infoLists.empty()) {
        for (const auto& list : m.infoLists) {
            out.Chunk(FourCC("LIST"), list);
        }
    } else if (!m.info.empty()) {
        out.Chunk(FourCC("LIST"), InfoListBody(m.info));
    }
    if (m.bext) {
        // The mapped metadata is const, so the history is moved out of this copy.
        Bext bext = *m.bext;
        bext.codingHistory = WithCodingHistoryLine(std::move(bext.codingHistory), format);
        out.Chunk(FourCC("bext"), BextBody(bext));
    }
    for (const StoredChunk& c : m.stored) {
        out.Chunk(c.id, c.body);
    }
    if (!m.cues.empty()) {
        out.Chunk(FourCC("cue "), CueBody(m.cues));
        // Texts and regions without a cue point are not written.
        if (!m.cueTexts.empty() || !m.regions.empty()) {
            out.Chunk(FourCC("LIST"), AdtlBody(m.cueTexts, m.regions));
        }
    }
    if (m.sampler) {
        out.Chunk(FourCC("smpl"), SamplerBody(*m.sampler));
    }
    return std::move(out.bytes());
}

std::vector<uint8_t> FillerChunk(std::size_t bytes) {
    ByteSink out;
    // The id and size fields take 8 bytes: 32 gives a zeroed body of 24. Below 8 the unsigned
    // subtraction would wrap.
    out.Chunk(FourCC("JUNK"), std::vector<uint8_t>(bytes - 8));
    return std::move(out.bytes());
}

} // namespace sonabrix
