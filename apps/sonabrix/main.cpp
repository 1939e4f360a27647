// Writes a short generated WAV file, opens it with the WAV source and prints its facts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "fileio/FileRef.h"
#include "fileio/FindRiffChunk.h"
#include "fileio/PcmFormat.h"
#include "platform/Bytes.h"
#include "sources/DecWAV.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int16_t kChannels = 2;

// Two seconds of a 440 Hz tone on the left and 660 Hz on the right, 16-bit PCM.
std::vector<uint8_t> MakeWav() {
    const auto format = sonabrix::MakePCMFormat(kRate, kChannels, 16);
    const uint32_t frames = 2 * kRate;
    const uint32_t dataSize = frames * kChannels * 2;
    std::vector<uint8_t> bytes(20 + 16 + 8 + dataSize);
    std::span<uint8_t> b(bytes);
    b[0] = 'R', b[1] = 'I', b[2] = 'F', b[3] = 'F';
    sonabrix::WriteLE32(b, 4, static_cast<uint32_t>(bytes.size() - 8));
    b[8] = 'W', b[9] = 'A', b[10] = 'V', b[11] = 'E';
    b[12] = 'f', b[13] = 'm', b[14] = 't', b[15] = ' ';
    sonabrix::WriteLE32(b, 16, 16);
    std::copy_n(format.begin(), 16, b.begin() + 20);
    b[36] = 'd', b[37] = 'a', b[38] = 't', b[39] = 'a';
    sonabrix::WriteLE32(b, 40, dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (int c = 0; c < kChannels; ++c) {
            const double f = c == 0 ? 440.0 : 660.0;
            const auto s =
                static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * std::numbers::pi * f * t)));
            sonabrix::WriteLE16(b, 44 + (i * kChannels + static_cast<uint32_t>(c)) * 2,
                                static_cast<uint16_t>(s));
        }
    }
    return bytes;
}

} // namespace

int main() {
    const auto path = (std::filesystem::temp_directory_path() / "sonabrix-demo.wav").string();
    const auto bytes = MakeWav();
    {
        auto out = sonabrix::OpenFileHandle(path, sonabrix::GENERIC_WRITE,
                                            sonabrix::FILE_SHARE_READ | sonabrix::FILE_SHARE_WRITE,
                                            sonabrix::CREATE_ALWAYS);
        if (sonabrix::FileWrite(out, bytes) != static_cast<int32_t>(bytes.size())) {
            std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    sonabrix::DecWAV source;
    if (source.OpenSource(path) != 0) {
        std::fprintf(stderr, "error: cannot open %s\n", path.c_str());
        return 1;
    }
    const auto fmt = sonabrix::FindRiffChunk(path, "fmt ");
    const auto data = sonabrix::FindRiffChunk(path, "data");
    auto& inf = source.info();
    std::printf("file            %s\n", path.c_str());
    std::printf("fmt  chunk      offset %d, %u bytes\n", fmt.offset, fmt.size);
    std::printf("data chunk      offset %d, %u bytes\n", data.offset, data.size);
    std::printf("sample rate     %d Hz\n", inf.samplerate());
    std::printf("channels        %d\n", inf.channels());
    std::printf("bits per sample %d\n", inf.bitspersample());
    std::printf("bit rate        %d bit/s\n", inf.Bitrate());
    std::printf("duration        %d ms\n", inf.Duration());
    return 0;
}
