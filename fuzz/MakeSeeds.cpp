// Seeds the fuzz corpora from WAV files: the head of each file for the file targets, and for
// the codec target each file's format record with the start of its data, decoded at its own
// rate and once more resampled into a small destination buffer.
//   fuzz_make_seeds <file target seed folder> <codec target seed folder> <wav file>...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "DecoderInput.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace {

using namespace sonabrix;

// Headers and the first blocks: libFuzzer's inputs stay short, so mutations stay quick.
constexpr std::size_t kHead = 4096;

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

File OpenFile(const std::filesystem::path& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode), &std::fclose);
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const File file = OpenFile(path, "wb");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

std::vector<uint8_t> Head(const std::filesystem::path& path) {
    const File file = OpenFile(path, "rb");
    std::vector<uint8_t> bytes(kHead);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

void CodecSeeds(const std::filesystem::path& wav, const std::filesystem::path& folder) {
    DecWAV source;
    if (source.OpenSource(wav.string()) != SourceStatus::Ok) {
        return;
    }
    fuzz::DecoderInput in;
    in.record.assign(source.WFXPointer().begin(), source.WFXPointer().end());
    in.tag = ReadWaveFormat(in.record).wFormatTag;
    if (std::ranges::find(fuzz::kDecoderTags, in.tag) == fuzz::kDecoderTags.end()) {
        return;
    }
    in.data.resize(kHead);
    int32_t delivered = 0;
    source.Read(in.data, delivered);
    in.data.resize(static_cast<std::size_t>(std::max(delivered, 0)));
    const uint16_t block = ReadWaveFormat(in.record).nBlockAlign;
    in.chunkBytes = static_cast<uint16_t>(std::max<uint32_t>(block, 1) * 4);
    const auto name = wav.stem().string();
    Write(folder / name, fuzz::WriteDecoderInput(in));
    in.ownRate = true;
    in.destinationRate = 44100;
    in.destinationChannels = 2;
    in.ownDestinationSize = true;
    in.destinationBytes = 256;
    Write(folder / (name + "_resampled"), fuzz::WriteDecoderInput(in));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE_SEEDS CODEC_SEEDS WAV...\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::create_directories(args[0]);
    std::filesystem::create_directories(args[1]);
    for (auto it = args.begin() + 2; it != args.end(); ++it) {
        const std::filesystem::path wav(*it);
        Write(std::filesystem::path(args[0]) / wav.filename(), Head(wav));
        CodecSeeds(wav, args[1]);
    }
    return 0;
}
