/*
 * Builds the whole file in memory, a 44-byte header and then the samples, and writes it in one
 * call. Put16 and Put32 emit the low byte first, as WAV requires, whatever the machine's own byte
 * order.
 */
#include "WavFiles.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace sonabrix::cli {
namespace {

void Put32(std::vector<char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void Put16(std::vector<char>& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

bool WritePcmWav(const std::string& path, uint32_t rate, uint16_t channels,
                 std::span<const int16_t> samples) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows the first 8 bytes: 100 samples make 200 data bytes and 236 here.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2u);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (const int16_t s : samples) {
        Put16(out, static_cast<uint16_t>(s));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // If the open failed, the write does nothing and this gives false.
    return static_cast<bool>(file);
}

} // namespace sonabrix::cli
