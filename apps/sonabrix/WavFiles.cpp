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

uint32_t Get32(const std::array<char, 8>& b, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

} // namespace

bool WritePcmWav(const std::string& path, uint32_t rate, uint16_t channels,
                 std::span<const int16_t> samples) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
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
    return static_cast<bool>(file);
}

bool ExtractData(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::array<char, 8> header{};
    auto readHeader = [&] { return static_cast<bool>(in.read(header.data(), 8)); };
    // Skip "RIFF", its size and "WAVE", then walk the chunks to "data".
    in.seekg(12);
    while (readHeader()) {
        const uint32_t size = Get32(header, 4);
        if (header[0] == 'd' && header[1] == 'a' && header[2] == 't' && header[3] == 'a') {
            std::ofstream out(to, std::ios::binary | std::ios::trunc);
            std::vector<char> buffer(1 << 16);
            uint64_t left = size;
            while (left > 0 && in) {
                const auto n =
                    static_cast<std::streamsize>(std::min<uint64_t>(left, buffer.size()));
                in.read(buffer.data(), n);
                out.write(buffer.data(), in.gcount());
                left -= static_cast<uint64_t>(in.gcount());
            }
            return left == 0 && static_cast<bool>(out);
        }
        in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
    }
    return false;
}

} // namespace sonabrix::cli
