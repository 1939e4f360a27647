/*
 * Translates between a flat fuzz input and a DecoderInput, in both directions over one layout.
 * Parsing turns any input of at least 27 bytes into a usable case by wrapping or raising values
 * instead of rejecting them; writing is its inverse for seeds.
 */
#include "DecoderInput.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::fuzz {
namespace {

constexpr std::size_t kFixed = 27;
constexpr std::size_t kRecordAt = 11;
constexpr uint8_t kOwnRate = 1;
constexpr uint8_t kOwnDestinationSize = 2;

} // namespace

std::optional<DecoderInput> ParseDecoderInput(std::span<const uint8_t> bytes) {
    if (bytes.size() < kFixed) {
        return std::nullopt;
    }
    DecoderInput in;
    // The modulo lets any byte pick a decoder: 10 % 9 = 1 selects tag 3.
    in.tag = kDecoderTags[bytes[0] % kDecoderTags.size()];
    in.ownRate = (bytes[1] & kOwnRate) != 0;
    in.ownDestinationSize = (bytes[1] & kOwnDestinationSize) != 0;
    // Zero becomes 1, since a caller that doubles an idle window could never grow it from 0.
    in.chunkBytes = std::max<uint16_t>(1, ReadLE16(bytes, 2));
    in.destinationBytes = std::max<uint16_t>(1, ReadLE16(bytes, 4));
    in.destinationRate = ReadLE32(bytes, 6);
    in.destinationChannels = bytes[10];
    in.record.resize(kWaveFormatSize);
    WriteLE16(in.record, 0, in.tag);
    // The tag fills bytes 0 and 1 of the record, so the 16 input bytes from 11 on land at offset 2
    // and complete its 18.
    std::ranges::copy(bytes.subspan(kRecordAt, kFixed - kRecordAt), in.record.begin() + 2);
    const auto rest = bytes.subspan(kFixed);
    // With cbSize 50 and 10 bytes left, all 10 join the record and data stays empty; cbSize still
    // says 50.
    const auto extra = std::min<std::size_t>(ReadWaveFormat(in.record).cbSize, rest.size());
    in.record.insert(in.record.end(), rest.begin(), rest.begin() + static_cast<long>(extra));
    in.data.assign(rest.begin() + static_cast<long>(extra), rest.end());
    return in;
}

std::vector<uint8_t> WriteDecoderInput(const DecoderInput& input) {
    std::vector<uint8_t> bytes(kFixed);
    const auto index = std::ranges::find(kDecoderTags, input.tag) - kDecoderTags.begin();
    bytes[0] = static_cast<uint8_t>(index);
    bytes[1] = static_cast<uint8_t>((input.ownRate ? kOwnRate : 0) |
                                    (input.ownDestinationSize ? kOwnDestinationSize : 0));
    WriteLE16(bytes, 2, input.chunkBytes);
    WriteLE16(bytes, 4, input.destinationBytes);
    WriteLE32(bytes, 6, input.destinationRate);
    bytes[10] = input.destinationChannels;
    const auto record = std::span(input.record);
    std::ranges::copy(record.subspan(2, kFixed - kRecordAt), bytes.begin() + kRecordAt);
    // Parsing splits this tail by cbSize alone, so the record must carry exactly that many extra
    // bytes, or fewer only when data is empty.
    bytes.insert(bytes.end(), record.begin() + kWaveFormatSize, record.end());
    bytes.insert(bytes.end(), input.data.begin(), input.data.end());
    return bytes;
}

} // namespace sonabrix::fuzz
