/*
 * Sorts the chunks of a walked header into records, bodies kept as they are, and names of what is
 * left out. Both ReadWavMetadata calls wrap their source in a PositionedReader and go through
 * CollectMetadata, which hands the chunks to one Collector in header order. That order matters: a
 * bext, cue or smpl chunk gives way to one already kept, and the bytes kept so far count against
 * the total limit. Cue texts and regions are matched with the cue points after the last chunk, as
 * a list may come before the points it names.
 */
#include "fileio/MetadataReader.h"

#include <algorithm>
#include <array>

#include "fileio/BextChunk.h"
#include "fileio/CueChunks.h"
#include "fileio/InfoChunk.h"
#include "fileio/ListChunk.h"
#include "fileio/PositionedReader.h"
#include "fileio/SamplerChunk.h"

namespace sonabrix {
namespace {

// Carried byte for byte.
bool IsStored(uint32_t id) {
    static const std::array ids{FourCC("iXML"), FourCC("axml"), FourCC("cart"), FourCC("id3 "),
                                FourCC("ID3 "), FourCC("acid"), FourCC("inst")};
    return std::ranges::find(ids, id) != ids.end();
}

// acid and cart hold numbers in fixed places, which a RIFX file stores big-endian: those two
// are carried from RIFF files only.
bool HasFixedNumbers(uint32_t id) {
    return id == FourCC("acid") || id == FourCC("cart");
}

bool IsParsed(uint32_t id) {
    return id == FourCC("LIST") || id == FourCC("bext") || id == FourCC("cue ") ||
           id == FourCC("smpl");
}

// Holds references to the reader and the header, so both must outlive it.
class Collector {
public:
    Collector(PositionedReader& in, const WavHeader& header)
        : in_(in), header_(header), big_(header.form == WavForm::Rifx) {}

    void Take(const WavChunk& chunk);
    WavMetadata& metadata() { return m_; }

private:
    // The body of a chunk of a carried kind; nothing, with a warning, when it cannot be kept.
    std::optional<std::vector<uint8_t>> Body(const WavChunk& chunk, const std::string& name);
    void Warn(const std::string& name, const std::string& why) {
        m_.warnings.push_back(name + " chunk skipped: " + why);
    }
    void TakeList(const WavChunk& chunk);
    // The bytes the file holds from the chunk's start.
    uint64_t Held(const WavChunk& chunk) const {
        // Clamped before the cast: a chunk at 120 in a file of 100 bytes holds 0, where -20 would
        // become a huge unsigned number.
        return static_cast<uint64_t>(std::max<int64_t>(0, header_.fileLength - chunk.offset));
    }
    void TakeParsed(const WavChunk& chunk, std::span<const uint8_t> body);

    PositionedReader& in_;
    const WavHeader& header_;
    bool big_;
    uint64_t kept_ = 0;
    WavMetadata m_;
};

std::optional<std::vector<uint8_t>> Collector::Body(const WavChunk& chunk,
                                                    const std::string& name) {
    const uint64_t held =
        static_cast<uint64_t>(std::max<int64_t>(0, header_.fileLength - chunk.offset));
    if (chunk.size > held) {
        Warn(name, "it claims " + std::to_string(chunk.size) + " bytes and the file holds " +
                       std::to_string(held));
        return std::nullopt;
    }
    // The limit for one chunk is tested first, so the sum cannot wrap. With 60 MiB kept, a chunk
    // of 5 MiB is skipped, yet a later one of 3 MiB still fits.
    if (chunk.size > kMaxMetadataChunk || kept_ + chunk.size > kMaxMetadataBytes) {
        Warn(name, "its " + std::to_string(chunk.size) + " bytes are more than is kept");
        return std::nullopt;
    }
    std::vector<uint8_t> body(static_cast<std::size_t>(chunk.size));
    if (!in_.ReadAt(chunk.offset, body)) {
        Warn(name, "it could not be read");
        return std::nullopt;
    }
    // Counted as soon as it is read: a body that then proves malformed still uses up part of the
    // total.
    kept_ += chunk.size;
    return body;
}

void Collector::Take(const WavChunk& chunk) {
    const std::string name = IdText(chunk.id);
    // Told apart by position, not by id: a second "fmt " or "data" chunk does not match and ends
    // up among the dropped names.
    if (header_.format && chunk.offset == header_.format->offset) {
        return;
    }
    if (header_.data && chunk.offset == header_.data->offset) {
        return;
    }
    // Handled before the kinds below because what becomes of a list depends on its type, and a
    // file may hold several.
    if (chunk.id == FourCC("LIST")) {
        TakeList(chunk);
        return;
    }
    const bool stored = IsStored(chunk.id) && !(big_ && HasFixedNumbers(chunk.id));
    if (!stored && !IsParsed(chunk.id)) {
        if (big_ && HasFixedNumbers(chunk.id)) {
            Warn(name, "its numbers are big-endian in a RIFX file");
        }
        m_.dropped.push_back(name);
        return;
    }
    // Asks what was kept, not what was seen: after a malformed bext, or a cue chunk that gave no
    // points, the next one is still read.
    const bool again = (chunk.id == FourCC("bext") && m_.bext) ||
                       (chunk.id == FourCC("cue ") && !m_.cues.empty()) ||
                       (chunk.id == FourCC("smpl") && m_.sampler);
    if (again) {
        Warn(name, "the file holds one before it");
        return;
    }
    // Read only after the checks above, so a repeated or dropped chunk costs neither a read nor
    // part of the total.
    auto body = Body(chunk, name);
    if (!body) {
        return;
    }
    if (stored) {
        m_.stored.push_back({chunk.id, std::move(*body)});
    } else {
        TakeParsed(chunk, *body);
    }
}

void Collector::TakeParsed(const WavChunk& chunk, std::span<const uint8_t> bytes) {
    const ChunkFields body(bytes, big_);
    std::string why;
    if (chunk.id == FourCC("bext")) {
        m_.bext = ParseBext(body, why);
    } else if (chunk.id == FourCC("cue ")) {
        m_.cues = ParseCue(body, why).value_or(std::vector<CuePoint>{});
    } else if (auto sampler = ParseSampler(body, why)) {
        m_.sampler = std::move(sampler);
    }
    if (!why.empty()) {
        Warn(IdText(chunk.id), why);
    }
}

void Collector::TakeList(const WavChunk& chunk) {
    // The type first: only INFO and adtl lists are read whole.
    std::array<uint8_t, kListTypeSize> typeBytes{};
    // A list that is too short, runs past the file or cannot be read counts as untyped and is
    // dropped as plain "LIST".
    const bool typed = chunk.size >= kListTypeSize && chunk.size <= Held(chunk) &&
                       in_.ReadAt(chunk.offset, typeBytes);
    // Little-endian for RIFX too: the type is four characters in file order, not a number.
    const uint32_t type = typed ? ReadLE32(typeBytes, 0) : 0;
    const std::string name = "LIST/" + IdText(type);
    if (type != FourCC("INFO") && type != FourCC("adtl")) {
        m_.dropped.push_back(typed ? name : "LIST");
        return;
    }
    const auto bytes = Body(chunk, name);
    if (!bytes) {
        return;
    }
    const ChunkFields list(*bytes, big_);
    std::string why;
    if (type == FourCC("INFO")) {
        if (const auto fields = ParseInfoList(list, why)) {
            // Fields of several INFO lists add up in file order.
            m_.info.insert(m_.info.end(), fields->begin(), fields->end());
            // A RIFX list's sizes are big-endian: its fields are written anew.
            if (!big_) {
                m_.infoLists.push_back(*bytes);
            }
        }
    } else if (const auto adtl = ParseAdtl(list, why)) {
        // Taken without a look at the cue points, which may not have been read yet;
        // CollectMetadata removes the strays.
        m_.cueTexts.insert(m_.cueTexts.end(), adtl->texts.begin(), adtl->texts.end());
        m_.regions.insert(m_.regions.end(), adtl->regions.begin(), adtl->regions.end());
        for (const uint32_t other : adtl->others) {
            m_.dropped.push_back("adtl/" + IdText(other));
        }
    }
    if (!why.empty()) {
        Warn(name, why);
    }
}

WavMetadata CollectMetadata(PositionedReader& in, const WavHeader& header) {
    Collector collector(in, header);
    for (const WavChunk& chunk : header.chunks) {
        collector.Take(chunk);
    }
    WavMetadata& m = collector.metadata();
    if (header.bytesAfterChunks > 0) {
        m.notes.push_back(std::to_string(header.bytesAfterChunks) +
                          (header.bytesAfterChunks == 1 ? " byte" : " bytes") +
                          " after the last chunk");
    }
    // Texts of points the file does not have are of no use to anyone.
    std::erase_if(m.cueTexts, [&](const CueText& t) {
        // With points 1 and 2, a text for point 3 goes; with no points at all, every text does.
        return std::ranges::find(m.cues, t.cueId, &CuePoint::id) == m.cues.end();
    });
    std::erase_if(m.regions, [&](const CueRegion& r) {
        return std::ranges::find(m.cues, r.cueId, &CuePoint::id) == m.cues.end();
    });
    // `m` is a reference, so without the move the return would copy all the bodies.
    return std::move(m);
}

} // namespace

WavMetadata ReadWavMetadata(FileRef& file, const WavHeader& header) {
    PositionedReader in(file, header.fileLength);
    return CollectMetadata(in, header);
}

WavMetadata ReadWavMetadata(std::span<const uint8_t> head, const WavHeader& header) {
    // The bounds are those of the bytes in memory: a chunk past their end cannot be read, whatever
    // length the header gives.
    PositionedReader in(head);
    return CollectMetadata(in, header);
}

} // namespace sonabrix
