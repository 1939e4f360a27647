#include "fileio/BextChunk.h"

#include <algorithm>
#include <array>

namespace sonabrix {
namespace {

// The numbers of the fixed part: (offset, width). The rest is text and the UMID's bytes.
constexpr std::array<std::pair<std::size_t, std::size_t>, 8> kNumbers{{
    {338, 4}, // time reference, low word
    {342, 4}, // time reference, high word
    {346, 2}, // version
    {412, 2}, // loudness value
    {414, 2}, // loudness range
    {416, 2}, // max true peak level
    {418, 2}, // max momentary loudness
    {420, 2}, // max short-term loudness
}};

} // namespace

std::optional<Bext> ParseBext(const ChunkFields& body, std::string& why) {
    if (body.size() < Bext::kFixedSize) {
        why = "it is " + std::to_string(body.size()) + " bytes, shorter than the 602 of its fields";
        return std::nullopt;
    }
    const auto bytes = body.bytes();
    Bext bext;
    std::copy_n(bytes.begin(), Bext::kFixedSize, bext.fixed.begin());
    // A RIFX file's numbers, turned so that the accessors read them little-endian.
    for (const auto& [at, width] : kNumbers) {
        const uint32_t v = width == 4 ? body.U32(at) : body.U16(at);
        for (std::size_t i = 0; i < width; ++i) {
            bext.fixed[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    const auto history = bytes.subspan(Bext::kFixedSize);
    bext.codingHistory.assign(history.begin(), std::ranges::find(history, uint8_t{0}));
    return bext;
}

std::vector<uint8_t> BextBody(const Bext& bext) {
    std::vector<uint8_t> body = bext.fixed;
    body.insert(body.end(), bext.codingHistory.begin(), bext.codingHistory.end());
    return body;
}

} // namespace sonabrix
