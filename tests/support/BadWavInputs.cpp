#include "BadWavInputs.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix::test {
namespace {

// The three open errors share event number 1. Their texts tell them apart, and so do the OpenFile
// results paired with them in the tables: 1 for no file, 2 for not supported, 3 for not opened.
const EventError kNoFile{1, "File doen't exist"};
const EventError kNotSupported{1, "Format not supported"};
const EventError kNotOpened{1, "Could not open file"};
const EventError kNoConversion{5, "Can't init conversion"};

// The largest size a 32-bit chunk header can claim, one byte short of 4 GiB.
constexpr uint32_t kFourGiB = 0xFFFFFFFF;

// The manifest is loaded on the first call and kept in a static, so the reference handed back
// stays valid after the return. A name without a row throws, which stops a mistyped fixture name
// from passing as an empty row.
const ManifestRow& Row(const std::string& file) {
    static const auto rows = Manifest();
    for (const auto& row : rows) {
        if (row["file"] == file) {
            return row;
        }
    }
    throw std::runtime_error(file + " is not in the manifest");
}

// `fmt` is the offset of the record's first byte, past the chunk's id and size, and at least 16
// bytes must follow it.
SourceFacts FactsAt(std::span<const uint8_t> bytes, std::size_t fmt) {
    const uint16_t bits = ReadLE16(bytes, fmt + 14);
    return {ReadLE32(bytes, fmt + 4), ReadLE16(bytes, fmt + 2), bits == 0 ? 16 : bits};
}

// A source that never opens: no facts, no data.
BadInputFile Path(const std::string& path) {
    return {path, {}, std::nullopt};
}

// A generated file's bytes, written into the folder under `name`.
BadInputFile Written(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                     SourceFacts facts = {},
                     std::optional<std::vector<uint8_t>> pcm = std::nullopt) {
    WriteFile(dir.File(name), bytes);
    return {dir.File(name), facts, std::move(pcm)};
}

// Files and their expected data come from separate calls, so both must ask for the same bytes with
// the same arguments. 2000 bytes are 1000 whole frames of 16-bit mono.
std::vector<uint8_t> Audio() {
    return NoiseBytes(2000, 7);
}

// An 18-byte PCM record, 11025 Hz mono 16-bit, with the cbSize given.
Chunk Fmt18(uint16_t cbSize, std::optional<uint32_t> declaredSize = std::nullopt) {
    // The record grows to 18 bytes to hold cbSize at offset 16. The value is written as given and
    // no extra bytes are added for it, so Fmt18(22) promises 22 bytes that the chunk does not
    // hold.
    Chunk fmt = PcmFmtChunk(11025, 1, 16);
    fmt.data.resize(18);
    WriteLE16(fmt.data, 16, cbSize);
    fmt.declaredSize = declaredSize;
    return fmt;
}

// A LIST chunk of the list type with the chunks inside.
Chunk List(const std::string& type, const std::vector<Chunk>& inside,
           std::optional<uint32_t> declaredSize = std::nullopt) {
    // A LIST payload opens with its four-letter type; the inner chunks follow, each with its own
    // header.
    std::vector<uint8_t> data(type.begin(), type.end());
    for (const auto& c : inside) {
        const auto bytes = ChunkBytes(c);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return Chunk{"LIST", data, declaredSize, true};
}

Chunk Data(std::vector<uint8_t> bytes, std::optional<uint32_t> declaredSize = std::nullopt) {
    return Chunk{"data", std::move(bytes), declaredSize, true};
}

// Must stay in step with the record Fmt18 builds, and with kBadInputFormat, or the runs would no
// longer copy the data unchanged.
constexpr SourceFacts kFmt18Facts{11025, 1, 16};

// The fixture with one field of its "fmt " record replaced.
struct Field {
    // `at` counts from the start of the record, not of the file. `width` is 2 or 4 bytes: the byte
    // rate, at 8 and 4 wide, fills bytes 8 to 11.
    const char* name;
    std::size_t at;
    std::size_t width;
};
constexpr Field kChannels{"channels", 2, 2};
constexpr Field kRate{"rate", 4, 4};
constexpr Field kByteRate{"byte rate", 8, 4};
constexpr Field kBlockAlign{"block align", 12, 2};
constexpr Field kBits{"bits", 14, 2};

// The changed file is expected to open whatever the value; `runError` says how its run ends, with
// none meaning Done. The output data is left unstated even for Done.
BadInput Mutated(const std::string& fixture, const Field& field, uint32_t value,
                 std::optional<EventError> runError) {
    // Captured by value because `make` outlives this call; references to the parameters would
    // dangle.
    auto make = [=](const TempDir& dir) {
        auto bytes = ReadFile(Fixture(fixture));
        const auto fmt = static_cast<std::size_t>(Row(fixture).Int("fmt_offset"));
        if (field.width == 2) {
            WriteLE16(bytes, fmt + field.at, static_cast<uint16_t>(value));
        } else {
            WriteLE32(bytes, fmt + field.at, value);
        }
        // The facts are read after the write, so they show the changed field: a rate set to 0 is
        // expected as 0, and bits set to 0 as 16.
        return Written(dir, "in.wav", bytes, FactsAt(bytes, fmt));
    };
    return {fixture + ", " + field.name + " " + std::to_string(value), make, std::nullopt, 0,
            std::move(runError)};
}

// The control for the Mutated entries: the same fixture, untouched, must open and run to Done, so
// a failure beside it comes from the changed field. The path is the fixture's own and the folder
// goes unused.
BadInput Unchanged(const std::string& fixture) {
    auto make = [=](const TempDir&) {
        const auto bytes = ReadFile(Fixture(fixture));
        return BadInputFile{
            Fixture(fixture),
            FactsAt(bytes, static_cast<std::size_t>(Row(fixture).Int("fmt_offset"))), std::nullopt};
    };
    return {fixture, make, std::nullopt, 0, std::nullopt};
}

// An accepted struct_* fixture, at `path`: its facts, and the data bytes it holds, which its
// run converts.
BadInputFile Accepted(const std::string& file, const std::string& path) {
    const auto& r = Row(file);
    const auto bytes = ReadFile(Fixture(file));
    const auto begin = static_cast<std::size_t>(r.Int("data_offset"));
    const auto end = std::min(bytes.size(), begin + static_cast<std::size_t>(r.Int("data_size")));
    return BadInputFile{path,
                        {r.Int("sample_rate"), r.Int("channels"), r.Int("bits_per_sample")},
                        std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(end))};
}

// The fixture's bytes under another name, chosen by their content.
BadInput Renamed(const std::string& file, const std::string& name) {
    auto make = [=](const TempDir& dir) {
        WriteFile(dir.File(name), ReadFile(Fixture(file)));
        return Accepted(file, dir.File(name));
    };
    return {"WAV data named " + name + " (" + file + ")", make, std::nullopt, 0, std::nullopt};
}

// Whether the bytes open with a form of type WAVE, which makes them a WAV source's.
bool WaveForm(const std::vector<uint8_t>& bytes) {
    const std::string head(bytes.begin(),
                           bytes.begin() + std::min<std::ptrdiff_t>(12, std::ssize(bytes)));
    return head.size() == 12 && head.substr(8) == "WAVE" &&
           (head.starts_with("RIFF") || head.starts_with("RIFX") || head.starts_with("RF64") ||
            head.starts_with("BW64"));
}

// Every struct_* fixture, as its manifest row's `expect` says: accepted ones convert the data
// bytes the file holds; rejected ones do not open, as no WAV file when they have no WAVE form.
std::vector<BadInput> StructureVariants() {
    std::vector<BadInput> out;
    for (const auto& row : Manifest()) {
        const std::string file = row["file"];
        if (!file.starts_with("struct_")) {
            continue;
        }
        if (row["expect"] == "reject") {
            const bool wave = WaveForm(ReadFile(Fixture(file)));
            out.push_back({file, [=](const TempDir&) { return Path(Fixture(file)); },
                           wave ? kNotOpened : kNotSupported, wave ? 3 : 2, std::nullopt});
            continue;
        }
        out.push_back({file, [file](const TempDir&) { return Accepted(file, Fixture(file)); },
                       std::nullopt, 0, std::nullopt});
    }
    return out;
}

std::vector<BadInput> MadeFiles() {
    const auto wav = [](std::vector<Chunk> chunks) {
        return [chunks](const TempDir& dir) { return Written(dir, "in.wav", BuildRiff(chunks)); };
    };
    const auto copied = [](std::vector<Chunk> chunks) {
        return [chunks](const TempDir& dir) {
            return Written(dir, "in.wav", BuildRiff(chunks), kFmt18Facts, Audio());
        };
    };
    const Chunk fmt = Fmt18(0);
    return {
        {"zero-length file", [](const TempDir& dir) { return Written(dir, "in.wav", {}); },
         kNotSupported, 2, std::nullopt},
        {"RIFF/WAVE header alone", wav({}), kNotOpened, 3, std::nullopt},
        {"header and fmt only", wav({fmt}), kNotOpened, 3, std::nullopt},
        {"cbSize past the end of the fmt chunk", wav({Fmt18(22), Data(Audio())}), kNotOpened, 3,
         std::nullopt},
        {"data claimed past 2 GiB, file small", copied({fmt, Data(Audio(), 0x80000000)}),
         std::nullopt, 0, std::nullopt},
        {"data claimed just short of 2 GiB, file small", copied({fmt, Data(Audio(), 0x7FFF0000)}),
         std::nullopt, 0, std::nullopt},
        {"LIST claiming 4 GiB before the data",
         wav({fmt, List("INFO", {}, kFourGiB), Data(Audio())}), kNotOpened, 3, std::nullopt},
        {"data only inside a nested LIST", wav({fmt, List("wavl", {Data(Audio())})}), kNotOpened, 3,
         std::nullopt},
        {"nested data before the top-level data",
         copied({fmt, List("wavl", {Data(NoiseBytes(600, 9))}), Data(Audio())}), std::nullopt, 0,
         std::nullopt},
        // A file cut inside its last frame: the part of a frame is left out, as other readers
        // leave it out, so the output's data is a whole number of frames.
        {"PCM cut inside its last frame",
         [](const TempDir& dir) {
             auto held = Audio();
             held.push_back(0x5A);
             const Chunk data{"data", held, static_cast<uint32_t>(held.size() + 1), false};
             auto bytes = BuildRiff({Fmt18(0), data});
             bytes.pop_back(); // the RIFF's pad byte, which would complete the frame
             return Written(dir, "in.wav", bytes, kFmt18Facts, Audio());
         },
         std::nullopt, 0, std::nullopt},
        {"fmt claiming 4 GiB after the data", copied({Data(Audio()), Fmt18(0, kFourGiB)}),
         std::nullopt, 0, std::nullopt},
        {"PCM, 65535 channels with the block align to match",
         [](const TempDir& dir) {
             Chunk wide = PcmFmtChunk(8000, 1, 8);
             WriteLE16(wide.data, 2, 65535);
             WriteLE32(wide.data, 8, 8000u * 65535u);
             WriteLE16(wide.data, 12, 65535);
             return Written(dir, "in.wav", BuildRiff({wide, Data(NoiseBytes(4 * 65535, 3))}),
                            {8000, 65535, 8});
         },
         std::nullopt, 0, kNoConversion},
        {"missing file", [](const TempDir& dir) { return Path(dir.File("missing.wav")); }, kNoFile,
         1, std::nullopt},
        {"a folder as source",
         [](const TempDir& dir) {
             std::filesystem::create_directory(dir.File("folder.wav"));
             return Path(dir.File("folder.wav"));
         },
         kNoFile, 1, std::nullopt},
        {"an MP3 record over data that holds no frame",
         [](const TempDir& dir) {
             const std::string mp3 = "mp3_mono_22050_32k.wav";
             const auto fixture = ReadFile(Fixture(mp3));
             const auto at = static_cast<std::ptrdiff_t>(Row(mp3).Int("fmt_offset"));
             Chunk record{"fmt ", {fixture.begin() + at, fixture.begin() + at + 30}, {}, true};
             // No byte is 0xFF, so nothing in the data can pass for a frame's sync word.
             auto noise = NoiseBytes(8000, 5);
             std::ranges::for_each(noise, [](uint8_t& b) { b &= 0x7F; });
             return Written(dir, "in.wav", BuildRiff({record, Data(noise)}),
                            FactsAt(fixture, static_cast<std::size_t>(at)));
         },
         std::nullopt, 0, kNoAudio},
        // Found by fuzz_decoders: the float codec read the valid bits of an extensible record
        // that held no extension.
        {"an extensible record of 16 bytes, without its extension",
         [](const TempDir& dir) {
             Chunk cut = PcmFmtChunk(44100, 2, 32);
             WriteLE16(cut.data, 0, 0xFFFE);
             return Written(dir, "in.wav", BuildRiff({cut, Data(Audio())}), {44100, 2, 32});
         },
         std::nullopt, 0, kNoConversion},
        Renamed("struct_ds64_table.wav", "a.rf64"),
        Renamed("struct_bw64.wav", "take.bwf"),
        Renamed("struct_fmt16.wav", "take1"),
        Renamed("struct_fmt18.wav", "x.wave"),
        {"text named .wav",
         [](const TempDir& dir) {
             const std::string text = "RIFF is not the first word here\n";
             return Written(dir, "notes.wav", {text.begin(), text.end()});
         },
         kNotSupported, 2, std::nullopt},
    };
}

std::vector<BadInput> AbsurdFormatFields() {
    const std::string pcm = "pcm_s16_mono_8000.wav";
    const std::string ima = "ima_ffmpeg_mono_11025.wav";
    const std::string msadpcm = "msadpcm_sox_mono_8000.wav";
    const std::string gsm = "gsm_sox_mono_8000.wav";
    const std::string mp3 = "mp3_mono_22050_32k.wav";
    return {
        Unchanged(pcm),
        Mutated(pcm, kChannels, 0, kNoConversion),
        Mutated(pcm, kChannels, 65535, kNoConversion),
        Mutated(pcm, kRate, 0, kNoConversion),
        Mutated(pcm, kRate, 4294967295, kNoConversion),
        // A block align of 0, or one that is not a frame of the channels and bits, is taken
        // from them, as ffmpeg, sox and libsndfile read it.
        Mutated(pcm, kBlockAlign, 0, std::nullopt),
        Mutated(pcm, kBlockAlign, 65535, std::nullopt),
        Mutated(pcm, kBits, 0, kNoConversion),
        // 7 bits take a byte, unsigned: frames of one byte, whatever the block align, as ffmpeg
        // reads them.
        Mutated(pcm, kBits, 7, std::nullopt),
        Mutated(pcm, kBits, 65535, kNoConversion),
        // PCM data is laid out by the block align; the byte rate only times it.
        Mutated(pcm, kByteRate, 0, std::nullopt),
        Mutated(pcm, kByteRate, 4294967295, std::nullopt),
        Unchanged(ima),
        Mutated(ima, kChannels, 0, kNoConversion),
        Mutated(ima, kBlockAlign, 0, kNoConversion),
        Mutated(ima, kBlockAlign, 65535, kNoConversion),
        Mutated(ima, kRate, 4294967295, kNoConversion),
        Unchanged(msadpcm),
        Mutated(msadpcm, kChannels, 0, kNoConversion),
        Mutated(msadpcm, kBlockAlign, 0, kNoConversion),
        // Blocks may hold more bytes than their samples need.
        Mutated(msadpcm, kBlockAlign, 65535, std::nullopt),
        Unchanged(gsm),
        Mutated(gsm, kChannels, 0, kNoConversion),
        Mutated(gsm, kBlockAlign, 0, kNoConversion),
        Mutated(gsm, kRate, 0, kNoConversion),
        // GSM 6.10 frames are fixed: the bits field describes nothing.
        Mutated(gsm, kBits, 65535, std::nullopt),
        Unchanged(mp3),
        Mutated(mp3, kChannels, 0, kNoConversion),
        Mutated(mp3, kRate, 4294967295, kNoConversion),
        // MP3 frames carry their own sizes: the block align describes nothing.
        Mutated(mp3, kBlockAlign, 0, std::nullopt),
    };
}

} // namespace

// Order is structure variants, made files, then format fields. Many entries write the same in.wav,
// so a file must be used before another `make` runs in the same folder.
std::vector<BadInput> BadInputs() {
    std::vector<BadInput> all = StructureVariants();
    auto made = MadeFiles();
    auto absurd = AbsurdFormatFields();
    all.insert(all.end(), made.begin(), made.end());
    all.insert(all.end(), absurd.begin(), absurd.end());
    return all;
}

} // namespace sonabrix::test
