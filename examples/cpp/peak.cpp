// Reads a WAV file's samples through Sonabrix's C++ interface and prints each channel's peak.
//     peak FILE        the file at a path
//     peak - < FILE    the file's bytes from standard input, read into memory first
// Exit status: 0 read, 1 an error.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sonabrix/AutomationError.h>
#include <sonabrix/SampleReader.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE | -\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    std::vector<uint8_t> bytes;
    try {
        if (name == "-") {
            bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
        }
        sonabrix::SampleReader reader = name == "-"
                                            ? sonabrix::SampleReader(sonabrix::MemoryBytes(bytes))
                                            : sonabrix::SampleReader(name);
        const uint16_t channels = reader.Channels();
        std::vector<float> block(4096 * std::size_t{channels});
        std::vector<float> peaks(channels, 0.0f);
        int64_t frames = 0;
        while (const std::size_t got = reader.Read(std::span(block))) {
            for (std::size_t i = 0; i < got * channels; ++i) {
                peaks[i % channels] = std::max(peaks[i % channels], std::fabs(block[i]));
            }
            frames += static_cast<int64_t>(got);
        }
        std::printf("%lld frames, %u channels, %u Hz; peak:", static_cast<long long>(frames),
                    unsigned{channels}, reader.Rate());
        for (float peak : peaks) {
            std::printf(" %.1f dBFS", peak > 0 ? 20 * std::log10(peak) : -INFINITY);
        }
        std::printf("\n");
    } catch (const sonabrix::AutomationError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.what());
        return 1;
    }
    return 0;
}
