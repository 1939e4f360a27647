// Seeds the fuzz corpora, one folder per target under the output folder: from WAV files, the
// head of each file for the file targets (for the writer behind the choice of a format and a
// window), each file's format record with the start of its data for the decoder target
// (decoded at its own rate and once more resampled into a small destination buffer), and the
// start of 16-bit PCM data for the encoder target at formats of every tag; for the C interface
// and the command line, a few calls and texts as users write them. MP3 files seed the sources'
// target only; FLAC, Ogg Vorbis and Opus files the compressed sources' target.
//   fuzz_make_seeds <output folder> <wav, mp3, flac, ogg or opus file>...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "CatalogueFormats.h"
#include "DecoderInput.h"
#include "platform/Bytes.h"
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

void WriteText(const std::filesystem::path& path, std::string_view text) {
    Write(path, std::vector<uint8_t>(text.begin(), text.end()));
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
    if (std::ranges::find(fuzz::DecoderTags(), in.tag) == fuzz::DecoderTags().end()) {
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

// The writer target's fixed fields (fuzz/FuzzWavWriter.cpp) before a file's head: a format of
// the list, the metadata carried, and every other file in a window.
void WriterSeed(const std::filesystem::path& wav, std::span<const uint8_t> head, std::size_t index,
                const std::filesystem::path& folder) {
    const auto& formats = fuzz::CatalogueFormats();
    std::vector<uint8_t> seed(5);
    WriteLE16(seed, 0, static_cast<uint16_t>(index * 37 % formats.size()));
    seed[2] = static_cast<uint8_t>(index % 2 == 0 ? 0 : 2);
    seed[3] = static_cast<uint8_t>(index % 2 == 0 ? 0 : 8);
    seed[4] = static_cast<uint8_t>(index % 2 == 0 ? 0 : 16);
    seed.insert(seed.end(), head.begin(), head.end());
    Write(folder / wav.filename(), seed);
}

// The encoder target's input (fuzz/FuzzEncoders.cpp) for the first and the last format of each
// tag, each quality in turn, over the start of one 16-bit PCM file's data.
void EncoderSeeds(const std::filesystem::path& wav, const std::filesystem::path& folder) {
    DecWAV source;
    if (source.OpenSource(wav.string()) != SourceStatus::Ok) {
        return;
    }
    std::vector<uint8_t> samples(kHead / 2);
    int32_t delivered = 0;
    source.Read(samples, delivered);
    samples.resize(static_cast<std::size_t>(std::max(delivered, 0)));
    const auto& formats = fuzz::CatalogueFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const bool first = i == 0 || formats[i - 1].tagName != formats[i].tagName;
        const bool last = i + 1 == formats.size() || formats[i + 1].tagName != formats[i].tagName;
        if (!first && !last) {
            continue;
        }
        std::vector<uint8_t> seed(5);
        WriteLE16(seed, 0, static_cast<uint16_t>(i));
        seed[2] = static_cast<uint8_t>(i % 3);
        WriteLE16(seed, 3, 1024);
        seed.insert(seed.end(), samples.begin(), samples.end());
        Write(folder / ("format_" + std::to_string(i)), seed);
    }
}

// The C interface target's scripts (fuzz/FuzzCInterface.cpp): each call is the control's
// choice (1: the live one), whether out-pointers are given (1), the operation and its arguments.
void CInterfaceSeeds(const std::filesystem::path& folder) {
    const std::vector<uint8_t> convert = {
        1, 1, 16,    // sbx_init
        1, 1, 13,    // sbx_set_format PCM, 8 kHz 16-bit mono
        1, 1, 0,  0, // sbx_set_source_file: the WAV file
        1, 1, 1,  1, // sbx_set_destination: out.wav
        1, 1, 26, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0x3F, // window 0, 1/16 s
        1, 1, 10,                                                        // sbx_convert_x
        1, 1, 24, 40, // sbx_output_format into 40 bytes
        1, 1, 31, 10, // sbx_source_format into 10 bytes
        1, 1, 36, 8,  // sbx_last_error into 8 bytes
    };
    Write(folder / "convert", convert);
    const std::vector<uint8_t> texts = {
        1, 1, 16,                               // sbx_init
        1, 1, 21, 3,    'P',  'C', 'M', 5,   1, // sbx_get_tag_info "PCM" into 5 bytes
        1, 1, 22, 3,    'P',  'C', 'M',         // sbx_get_formats_by_tag
        1, 1, 19, 0x10, 0x0E, 0,   0,   6,   1, // sbx_seconds_as_time_string 3600 into 6 bytes
        1, 1, 29, 4,    'I',  'N', 'A', 'M', 2, 'h', 'i', // sbx_set_info_field
        1, 1, 18, 2,                                      // sbx_open_file: missing.wav
        1, 1, 8,  3,    1,                                // sbx_info_name_tag into 3 bytes
        0, 1, 2,                                          // sbx_info_bitrate on NULL
    };
    Write(folder / "texts", texts);
}

// The command line target's texts (fuzz/FuzzCommandLine.cpp) after its selector and the
// choice of a format.
void CommandLineSeeds(const std::filesystem::path& folder) {
    const std::pair<char, std::string_view> seeds[] = {
        {0, "90"},
        {0, "12.5"},
        {0, "1:30"},
        {0, "1:05.250"},
        {0, "1:02:03.5"},
        {0, ".5"},
        {1, "ima"},
        {1, "IMA ADPCM"},
        {1, "pcm"},
        {1, "law"},
        {2, "44.100 kHz, 16 Bit, Stereo"},
        {2, "Mono"},
        {2, "8 Bit, Mono"},
        {3, "INAM=Title"},
        {3, "ICMT="},
        {3, "IART"},
    };
    int n = 0;
    for (const auto& [kind, text] : seeds) {
        std::string seed = {kind, static_cast<char>(n * 11), 0};
        seed += text;
        WriteText(folder / ("text_" + std::to_string(n++)), seed);
    }
}

// A FLAC, Ogg Vorbis or Opus file as the compressed sources' seed
// (fuzz/FuzzCompressedSources.cpp): the byte that picks its source, then the file whole, as
// the fixtures keep them small. False for a file of another kind.
bool CompressedSeed(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto kind = file.extension();
    const int selector = kind == ".flac" ? 0 : kind == ".ogg" ? 1 : kind == ".opus" ? 2 : -1;
    if (selector < 0) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> seed(1, static_cast<uint8_t>(selector));
    seed.insert(seed.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Write(folder / file.filename(), seed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER WAV|MP3|FLAC|OGG|OPUS...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    const std::vector<std::filesystem::path> wavs(argv + 2, argv + argc);
    const auto folder = [&](const char* target) {
        std::filesystem::create_directories(out / target);
        return out / target;
    };
    for (std::size_t i = 0; i < wavs.size(); ++i) {
        const auto& wav = wavs[i];
        if (CompressedSeed(wav, folder("fuzz_compressed_sources"))) {
            continue;
        }
        const auto head = Head(wav);
        Write(folder("fuzz_wav_source") / wav.filename(), head);
        if (wav.extension() == ".mp3") {
            continue; // for the sources only: the other targets take WAV files
        }
        Write(folder("fuzz_source_format") / wav.filename(), head);
        Write(folder("fuzz_sample_reader") / wav.filename(), head);
        CodecSeeds(wav, folder("fuzz_decoders"));
        WriterSeed(wav, head, i, folder("fuzz_wav_writer"));
        if (wav.filename() == "pcm_s16_stereo_44100.wav") {
            EncoderSeeds(wav, folder("fuzz_encoders"));
        }
    }
    CInterfaceSeeds(folder("fuzz_c_interface"));
    CommandLineSeeds(folder("fuzz_command_line"));
    return 0;
}
