/*
 * Converts between a sampler chunk's bytes and a Sampler: 36 bytes of fields, 24 bytes for each
 * loop, then the maker's data. ParseSampler checks the loop count against the body before reading
 * a loop, and SamplerBody writes the same layout back.
 */
#include "fileio/SamplerChunk.h"

#include <algorithm>

namespace sonabrix {
namespace {

constexpr std::size_t kFixed = 36;
constexpr std::size_t kLoopSize = 24;

} // namespace

std::optional<Sampler> ParseSampler(const ChunkFields& body, std::string& why) {
    if (body.size() < kFixed) {
        why = "it is " + std::to_string(body.size()) + " bytes, shorter than the 36 of its fields";
        return std::nullopt;
    }
    const uint32_t loops = body.U32(28);
    // Dividing the room left avoids multiplying an unchecked count. A body of 84 bytes has room
    // for (84 - 36) / 24 = 2 loops, so a count of 3 is refused.
    if (loops > (body.size() - kFixed) / kLoopSize) {
        why = "it claims " + std::to_string(loops) + " loops and holds " +
              std::to_string((body.size() - kFixed) / kLoopSize);
        return std::nullopt;
    }
    Sampler s{body.U32(0),  body.U32(4), body.U32(8), body.U32(12), body.U32(16), body.U32(20),
              body.U32(24), {},          {}};
    for (std::size_t i = 0; i < loops; ++i) {
        const std::size_t at = kFixed + i * kLoopSize;
        s.loops.push_back({body.U32(at), body.U32(at + 4), body.U32(at + 8), body.U32(at + 12),
                           body.U32(at + 16), body.U32(at + 20)});
    }
    // The maker's data as far as the body holds it.
    const auto rest = body.bytes().subspan(kFixed + loops * kLoopSize);
    // A declared length beyond the body's end is cut to what is there, and bytes after the
    // declared length are left out.
    const auto data = rest.first(std::min<std::size_t>(rest.size(), body.U32(32)));
    s.samplerData.assign(data.begin(), data.end());
    return s;
}

std::vector<uint8_t> SamplerBody(const Sampler& s) {
    ByteSink sink;
    for (const uint32_t v : {s.manufacturer, s.product, s.samplePeriod, s.unityNote,
                             s.pitchFraction, s.smpteFormat, s.smpteOffset}) {
        sink.U32(v);
    }
    // Both counts come from the vectors, so they match what follows; ParseSampler reads them at 28
    // and 32.
    sink.U32(static_cast<uint32_t>(s.loops.size()));
    sink.U32(static_cast<uint32_t>(s.samplerData.size()));
    for (const SamplerLoop& l : s.loops) {
        for (const uint32_t v : {l.id, l.type, l.start, l.end, l.fraction, l.playCount}) {
            sink.U32(v);
        }
    }
    sink.Bytes(s.samplerData);
    return std::move(sink.bytes());
}

} // namespace sonabrix
