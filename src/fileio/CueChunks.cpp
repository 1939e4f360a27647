/*
 * Turns cue points and their labels, notes and regions from chunk bodies into structs and back.
 * Both parsers check sizes before they read fields, since ChunkFields throws on a read outside the
 * body, and give up the whole chunk at the first fault. ParseAdtl gets its subchunks from
 * ListSubchunks. AdtlBody builds each subchunk in a ByteSink of its own, so that its size is known
 * when Chunk writes the header, and wraps the result with ListBody.
 */
#include "fileio/CueChunks.h"

#include <algorithm>

#include "fileio/ListChunk.h"

namespace sonabrix {
namespace {

// Six fields of 4 bytes each.
constexpr std::size_t kPointSize = 24;
// Three 4-byte fields and four 2-byte ones, 12 + 8, before the text starts.
constexpr std::size_t kRegionFixed = 20;

// Without a NUL the whole span is taken, since find then returns its end.
std::vector<uint8_t> UpToNul(std::span<const uint8_t> bytes) {
    return {bytes.begin(), std::ranges::find(bytes, uint8_t{0})};
}

// A text followed by its NUL, as the chunks store them.
void PutText(ByteSink& sink, const std::vector<uint8_t>& text) {
    sink.Bytes(text);
    sink.Bytes(std::vector<uint8_t>{0});
}

} // namespace

std::optional<std::vector<CuePoint>> ParseCue(const ChunkFields& body, std::string& why) {
    if (body.size() < 4) {
        why = "it is shorter than its point count";
        return std::nullopt;
    }
    const uint32_t count = body.U32(0);
    // Dividing the room, rather than multiplying the count, cannot overflow on a huge count. A
    // 52-byte body has room for (52 - 4) / 24 = 2 points; bytes behind the claimed points are
    // ignored.
    if (count > (body.size() - 4) / kPointSize) {
        why = "it claims " + std::to_string(count) + " points and holds " +
              std::to_string((body.size() - 4) / kPointSize);
        return std::nullopt;
    }
    std::vector<CuePoint> points;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 4 + i * kPointSize;
        points.push_back({body.U32(at), body.U32(at + 4), body.Id(at + 8), body.U32(at + 12),
                          body.U32(at + 16), body.U32(at + 20)});
    }
    return points;
}

std::vector<uint8_t> CueBody(const std::vector<CuePoint>& points) {
    ByteSink sink;
    sink.U32(static_cast<uint32_t>(points.size()));
    for (const CuePoint& p : points) {
        // This order must match the offsets ParseCue reads, 0 to 20 in steps of 4.
        for (const uint32_t v :
             {p.id, p.position, p.chunk, p.chunkStart, p.blockStart, p.sampleOffset}) {
            sink.U32(v);
        }
    }
    return std::move(sink.bytes());
}

std::optional<AssociatedData> ParseAdtl(const ChunkFields& list, std::string& why) {
    const auto chunks = ListSubchunks(list, why);
    if (!chunks) {
        return std::nullopt;
    }
    AssociatedData data;
    for (const Subchunk& c : *chunks) {
        const ChunkFields body = list.Part(c.body);
        const bool text = c.id == FourCC("labl") || c.id == FourCC("note");
        const bool region = c.id == FourCC("ltxt");
        // The reads and subspans below need these 4 or 20 bytes; a body of exactly that size gives
        // an empty text.
        if ((text && body.size() < 4) || (region && body.size() < kRegionFixed)) {
            why = "its " + IdText(c.id) + " chunk is too short for its fields";
            return std::nullopt;
        }
        if (text) {
            data.texts.push_back({c.id, body.U32(0), UpToNul(c.body.subspan(4))});
        } else if (region) {
            data.regions.push_back({body.U32(0), body.U32(4), body.Id(8), body.U16(12),
                                    body.U16(14), body.U16(16), body.U16(18),
                                    UpToNul(c.body.subspan(kRegionFixed))});
        } else {
            // Only the id is kept, so AdtlBody cannot write such a chunk back.
            data.others.push_back(c.id);
        }
    }
    return data;
}

std::vector<uint8_t> AdtlBody(const std::vector<CueText>& texts,
                              const std::vector<CueRegion>& regions) {
    ByteSink chunks;
    for (const CueText& t : texts) {
        ByteSink body;
        body.U32(t.cueId);
        PutText(body, t.text);
        // The kind is the chunk's own id, which lets labels and notes share this loop. All texts
        // come before all regions, whatever their order was when read.
        chunks.Chunk(t.kind, body.bytes());
    }
    for (const CueRegion& r : regions) {
        ByteSink body;
        body.U32(r.cueId);
        body.U32(r.length);
        body.U32(r.purpose);
        body.U16(r.country);
        body.U16(r.language);
        body.U16(r.dialect);
        body.U16(r.codePage);
        // The text is optional; a region without one is stored without its NUL.
        if (!r.text.empty()) {
            PutText(body, r.text);
        }
        chunks.Chunk(FourCC("ltxt"), body.bytes());
    }
    return ListBody(FourCC("adtl"), chunks.bytes());
}

} // namespace sonabrix
