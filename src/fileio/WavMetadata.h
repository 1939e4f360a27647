// What a WAVE file holds beside its audio, as read from its chunks: the kinds the writer carries
// into its output, the names of the chunks it does not, and why a chunk was skipped. Texts are
// the bytes as stored, up to their first NUL; numbers are host values (a RIFX file's turned).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonabrix {

// One field of a LIST INFO chunk: its four-character id and its value's bytes.
struct InfoEntry {
    uint32_t id = 0;
    std::vector<uint8_t> value;
    bool operator==(const InfoEntry&) const = default;
};

// The broadcast extension ("bext", EBU Tech 3285, versions 0 to 2): its fixed 602 bytes as
// stored, read through the accessors, and the coding history after them.
struct Bext {
    static constexpr std::size_t kFixedSize = 602;
    std::vector<uint8_t> fixed = std::vector<uint8_t>(kFixedSize);
    std::vector<uint8_t> codingHistory;

    // The text fields, each up to its first NUL.
    std::vector<uint8_t> Description() const { return Text(0, 256); }
    std::vector<uint8_t> Originator() const { return Text(256, 32); }
    std::vector<uint8_t> OriginatorReference() const { return Text(288, 32); }
    std::vector<uint8_t> OriginationDate() const { return Text(320, 10); }
    std::vector<uint8_t> OriginationTime() const { return Text(330, 8); }
    // Sample frames from midnight to the first sample.
    uint64_t TimeReference() const;
    void TimeReference(uint64_t frames);
    uint16_t Version() const;
    // 64 bytes; all zero in version 0, which has none.
    std::vector<uint8_t> Umid() const;
    // Version 2's loudness fields in hundredths: LUFS, LU, dBTP, LUFS, LUFS.
    int16_t Loudness(std::size_t index) const;
    bool operator==(const Bext&) const = default;

private:
    std::vector<uint8_t> Text(std::size_t at, std::size_t width) const;
};

// A point of the "cue " chunk. Positions are sample frames.
struct CuePoint {
    uint32_t id = 0;
    uint32_t position = 0; // in play order
    uint32_t chunk = 0;    // the chunk the point lies in, "data"
    uint32_t chunkStart = 0;
    uint32_t blockStart = 0;
    uint32_t sampleOffset = 0;
    bool operator==(const CuePoint&) const = default;
    // The frame the point marks: its sample offset, as RIFF defines it and as libsndfile and
    // the editors read it. The position is the point's place in play order, which editors
    // also fill with an index of their own.
    uint32_t Frame() const { return sampleOffset; }
};

// A "labl" or "note" of the LIST adtl chunk: a text for a cue point.
struct CueText {
    uint32_t kind = 0; // "labl" or "note"
    uint32_t cueId = 0;
    std::vector<uint8_t> text;
    bool operator==(const CueText&) const = default;
};

// An "ltxt" of the LIST adtl chunk: a region starting at a cue point, and its text.
struct CueRegion {
    uint32_t cueId = 0;
    uint32_t length = 0; // sample frames
    uint32_t purpose = 0;
    uint16_t country = 0;
    uint16_t language = 0;
    uint16_t dialect = 0;
    uint16_t codePage = 0;
    std::vector<uint8_t> text;
    bool operator==(const CueRegion&) const = default;
};

struct SamplerLoop {
    uint32_t id = 0;
    uint32_t type = 0;  // 0 forward, 1 alternating, 2 backward
    uint32_t start = 0; // the first frame of the loop
    uint32_t end = 0;   // its last frame
    uint32_t fraction = 0;
    uint32_t playCount = 0; // 0: endless
    bool operator==(const SamplerLoop&) const = default;
};

// The "smpl" chunk.
struct Sampler {
    uint32_t manufacturer = 0;
    uint32_t product = 0;
    uint32_t samplePeriod = 0; // nanoseconds per frame
    uint32_t unityNote = 0;
    uint32_t pitchFraction = 0;
    uint32_t smpteFormat = 0;
    uint32_t smpteOffset = 0;
    std::vector<SamplerLoop> loops;
    std::vector<uint8_t> samplerData; // the maker's bytes after the loops, as stored
    bool operator==(const Sampler&) const = default;
};

// A chunk carried byte for byte.
struct StoredChunk {
    uint32_t id = 0;
    std::vector<uint8_t> body;
    bool operator==(const StoredChunk&) const = default;
};

struct WavMetadata {
    std::vector<InfoEntry> info;
    // The LIST INFO bodies as stored, written as they are while `info` is as read; empty once a
    // field is set, and for a RIFX source, whose field sizes are big-endian.
    std::vector<std::vector<uint8_t>> infoLists;
    std::optional<Bext> bext;
    std::vector<CuePoint> cues;
    std::vector<CueText> cueTexts;
    std::vector<CueRegion> regions;
    std::optional<Sampler> sampler;
    // iXML, axml, cart, id3, acid and inst chunks, in file order.
    std::vector<StoredChunk> stored;
    // The chunks not carried (besides "fmt " and "data"), as "id" or "LIST/type", in file order.
    std::vector<std::string> dropped;
    // One line for each chunk of a carried kind that was skipped, saying why.
    std::vector<std::string> warnings;
    // Where the file is read otherwise than its header states, or holds what is no chunk: one
    // line each, for those who ask.
    std::vector<std::string> notes;

    // True when the writer would carry nothing.
    bool Empty() const;
    // Replaces the fields of this id by one of this value, or adds it; an empty value removes
    // them. The stored LIST INFO bodies are given up: the fields are written anew.
    void SetInfo(uint32_t id, std::vector<uint8_t> value);
    bool operator==(const WavMetadata&) const = default;
};

} // namespace sonabrix
