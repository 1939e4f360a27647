/*
 * Turns fuzz bytes into a decoder setup and back. Both directions go through one cached tag table,
 * so an input's first byte means the same decoder only while the drivers install and enumerate in
 * the same order. The parser rebuilds the source record from that tag and the input's fields, then
 * splits the remaining bytes between the record's extra area and the encoded data.
 */
#include "DecoderInput.h"

#include <algorithm>

#include "codecs/BuiltInDrivers.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix::fuzz {
namespace {

// The 16 record bytes after the tag fill 11 to 26, hence 27.
constexpr std::size_t kFixed = 27;
constexpr std::size_t kRecordAt = 11;
constexpr uint8_t kOwnRate = 1;
constexpr uint8_t kOwnDestinationSize = 2;

} // namespace

const std::vector<uint16_t>& DecoderTags() {
    static const std::vector<uint16_t> tags = [] {
        InstallBuiltInDrivers();
        std::vector<uint16_t> found;
        for (const auto& installed : InstalledDrivers()) {
            std::vector<FormatTagInfo> driverTags;
            if (installed.driver->FormatTags(driverTags) != MMSYSERR_NOERROR) {
                continue;
            }
            // A tag that several drivers share is kept once, at its first position.
            for (const auto& t : driverTags) {
                if (std::ranges::find(found, t.tag) == found.end()) {
                    found.push_back(t.tag);
                }
            }
        }
        found.push_back(WAVE_FORMAT_EXTENSIBLE);
        return found;
    }();
    return tags;
}

std::optional<DecoderInput> ParseDecoderInput(std::span<const uint8_t> bytes) {
    if (bytes.size() < kFixed) {
        return std::nullopt;
    }
    DecoderInput in;
    const auto& tags = DecoderTags();
    // Any byte picks a decoder: with 5 tags, 7 gives index 2.
    in.tag = tags[bytes[0] % tags.size()];
    in.ownRate = (bytes[1] & kOwnRate) != 0;
    in.ownDestinationSize = (bytes[1] & kOwnDestinationSize) != 0;
    // A stored 0 becomes 1, so neither size is ever zero.
    in.chunkBytes = std::max<uint16_t>(1, ReadLE16(bytes, 2));
    in.destinationBytes = std::max<uint16_t>(1, ReadLE16(bytes, 4));
    in.destinationRate = ReadLE32(bytes, 6);
    in.destinationChannels = bytes[10];
    in.record.resize(kWaveFormatSize);
    WriteLE16(in.record, 0, in.tag);
    std::ranges::copy(bytes.subspan(kRecordAt, kFixed - kRecordAt), in.record.begin() + 2);
    const auto rest = bytes.subspan(kFixed);
    // cbSize may claim more than is left: 50 with 20 bytes remaining takes those 20 and leaves the
    // data empty.
    const auto extra = std::min<std::size_t>(ReadWaveFormat(in.record).cbSize, rest.size());
    in.record.insert(in.record.end(), rest.begin(), rest.begin() + static_cast<long>(extra));
    in.data.assign(rest.begin() + static_cast<long>(extra), rest.end());
    return in;
}

std::vector<uint8_t> WriteDecoderInput(const DecoderInput& input) {
    std::vector<uint8_t> bytes(kFixed);
    const auto& tags = DecoderTags();
    const auto index = std::ranges::find(tags, input.tag) - tags.begin();
    bytes[0] = static_cast<uint8_t>(index);
    bytes[1] = static_cast<uint8_t>((input.ownRate ? kOwnRate : 0) |
                                    (input.ownDestinationSize ? kOwnDestinationSize : 0));
    WriteLE16(bytes, 2, input.chunkBytes);
    WriteLE16(bytes, 4, input.destinationBytes);
    WriteLE32(bytes, 6, input.destinationRate);
    bytes[10] = input.destinationChannels;
    const auto record = std::span(input.record);
    // The tag's two bytes are skipped because the index in byte 0 stands for them; the record
    // needs at least its 18 fixed bytes here.
    std::ranges::copy(record.subspan(2, kFixed - kRecordAt), bytes.begin() + kRecordAt);
    bytes.insert(bytes.end(), record.begin() + kWaveFormatSize, record.end());
    bytes.insert(bytes.end(), input.data.begin(), input.data.end());
    return bytes;
}

} // namespace sonabrix::fuzz
