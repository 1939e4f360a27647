/*
 * Decodes broadcast-extension fields from their fixed byte block on demand and edits the INFO
 * field list in place. The numeric accessors go through the range-checked little-endian helpers,
 * so a block too short for a field raises std::out_of_range. Changing an INFO field also discards
 * the raw LIST bodies, which would otherwise disagree with the parsed list.
 */
#include "fileio/WavMetadata.h"

#include <algorithm>

#include "platform/Bytes.h"

namespace sonabrix {
namespace {

constexpr std::size_t kTimeReference = 338;
constexpr std::size_t kVersion = 346;
constexpr std::size_t kUmid = 348;
constexpr std::size_t kUmidSize = 64;
constexpr std::size_t kLoudness = 412;

} // namespace

std::vector<uint8_t> Bext::Text(std::size_t at, std::size_t width) const {
    const auto field = std::span(fixed).subspan(at, width);
    const auto end = std::ranges::find(field, uint8_t{0});
    // With no NUL in the field, find returns its end and the full width is kept.
    return {field.begin(), end};
}

uint64_t Bext::TimeReference() const {
    return ReadLE64(fixed, kTimeReference);
}

void Bext::TimeReference(uint64_t frames) {
    WriteLE32(fixed, kTimeReference, static_cast<uint32_t>(frames));
    WriteLE32(fixed, kTimeReference + 4, static_cast<uint32_t>(frames >> 32));
}

uint16_t Bext::Version() const {
    return ReadLE16(fixed, kVersion);
}

std::vector<uint8_t> Bext::Umid() const {
    const auto umid = std::span(fixed).subspan(kUmid, kUmidSize);
    return {umid.begin(), umid.end()};
}

int16_t Bext::Loudness(std::size_t index) const {
    // Entries lie two bytes apart: index 2 reads at 412 + 4 = 416.
    return static_cast<int16_t>(ReadLE16(fixed, kLoudness + 2 * index));
}

bool WavMetadata::Empty() const {
    return info.empty() && infoLists.empty() && !bext && cues.empty() && !sampler && stored.empty();
}

void WavMetadata::SetInfo(uint32_t id, std::vector<uint8_t> value) {
    const auto kept = std::ranges::find(info, id, &InfoEntry::id);
    const bool add = kept == info.end();
    if (!add && !value.empty()) {
        // Copied, not moved, because the emptiness tests below still need the value.
        kept->value = value;
    }
    // Later fields of the id, or all of them for an empty value, go.
    const auto from = add || value.empty() ? info.begin() : std::next(kept);
    info.erase(std::remove_if(from, info.end(), [&](const InfoEntry& e) { return e.id == id; }),
               info.end());
    if (add && !value.empty()) {
        info.push_back({id, std::move(value)});
    }
    infoLists.clear();
}

} // namespace sonabrix
