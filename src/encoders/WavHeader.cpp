#include "encoders/WavHeader.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/Numeric.h"

namespace sonabrix {
namespace {

void PutId(std::span<uint8_t> out, std::size_t at, const char (&id)[5]) {
    WriteLE32(out, at, FourCC(id));
}

} // namespace

std::size_t WavHeaderSize(std::size_t recordLength) {
    return 28 + recordLength + recordLength % 2;
}

std::vector<uint8_t> WavHeader(std::span<const uint8_t> record, uint32_t dataBytes, bool padded) {
    const std::size_t size = WavHeaderSize(record.size());
    std::vector<uint8_t> out(size);
    const uint64_t riffSize = uint64_t{size} - 8 + dataBytes + (padded ? dataBytes % 2 : 0);
    PutId(out, 0, "RIFF");
    WriteLE32(out, 4, SaturateCast<uint32_t>(riffSize));
    PutId(out, 8, "WAVE");
    PutId(out, 12, "fmt ");
    WriteLE32(out, 16, SaturateCast<uint32_t>(record.size()));
    std::ranges::copy(record, out.begin() + 20);
    PutId(out, size - 8, "data");
    WriteLE32(out, size - 4, dataBytes);
    return out;
}

} // namespace sonabrix
