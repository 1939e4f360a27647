// Every readable fixture converted by the control into every installed tag: the suggested format
// for 8000 Hz mono and, where the tag has one, its 44100 Hz stereo format; and every fixture at
// 44100 Hz into 48 kHz stereo PCM. Most of these runs need a stream through PCM (another rate,
// other channels, another codec). Each must end with Done in a file that ffmpeg decodes, as long
// as the source within one block of the destination format;
// a PCM destination must carry the source's signal as sox converts it (rate -v) with the same
// channel mix, to a residual of -60 dB or less in the band both keep flat.
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

struct Destination {
    std::string tag;
    std::string format;
    std::vector<uint8_t> record;
};

struct Case {
    std::string fixture;
    Destination to;
};

// The suggestions of every installed tag for a 16-bit source of this shape, of this shape.
std::vector<Destination> Suggested(uint32_t rate, uint16_t channels) {
    std::vector<Destination> out;
    for (const auto& driver : MakeBuiltInDrivers()) {
        std::vector<FormatTagInfo> tags;
        driver->FormatTags(tags);
        for (const FormatInfo& f : driver->Suggest(Pcm16Record(rate, channels))) {
            const WAVEFORMATEX w = ReadWaveFormat(f.record);
            if (w.nSamplesPerSec != rate || w.nChannels != channels) {
                continue;
            }
            for (const auto& tag : tags) {
                if (tag.tag == w.wFormatTag) {
                    out.push_back({tag.name, f.name, f.record});
                }
            }
        }
    }
    return out;
}

std::vector<Case> Cases() {
    std::vector<Destination> destinations = Suggested(8000, 1);
    for (auto& d : Suggested(44100, 2)) {
        destinations.push_back(std::move(d));
    }
    // 44.1 to 48 kHz, the rate change most often asked for.
    const Destination dvd{"PCM", "48.000 kHz, 16 Bit, Stereo", Pcm16Record(48000, 2)};
    std::vector<Case> cases;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept") {
            continue;
        }
        for (const auto& d : destinations) {
            cases.push_back({row["file"], d});
        }
        if (row["sample_rate"] == "44100") {
            cases.push_back({row["file"], dvd});
        }
    }
    return cases;
}

const test::ManifestRow& RowOf(const std::string& file) {
    static const auto rows = test::Manifest();
    for (const auto& row : rows) {
        if (row["file"] == file) {
            return row;
        }
    }
    throw std::runtime_error("no manifest row for " + file);
}

struct Sink : cSonabrixEvents {
    std::vector<std::string> endings;
    void Done() override { endings.emplace_back("Done"); }
    void Aborted() override { endings.emplace_back("Aborted"); }
    void Error(int32_t number, const std::string& text) override {
        endings.push_back("Error " + std::to_string(number) + " " + text);
    }
};

// The frames of one block of the destination format, plus what its encoder adds in front.
uint32_t BlockFrames(std::span<const uint8_t> record) {
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
        // A frame, and the encoder's delay that the record states (nCodecDelay).
        return (w.nSamplesPerSec >= 32000 ? 1152u : 576u) + ReadLE16(record, 28);
    }
    return FramesPerBlock(record).value_or(1);
}

constexpr const char* kRawFloat = " -t raw -e floating-point -b 32 -L ";

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes) {
    std::vector<float> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = std::bit_cast<float>(ReadLE32(bytes, 4 * i));
    }
    return out;
}

// sox's remix of `from` channels into `to` the way our converter mixes: the mean into mono,
// a copy into stereo from mono, the fronts of 2.1 (its LFE goes nowhere), the normalised ITU
// downmix of 5.1 into stereo, and the mean into both fronts of channels past the layouts
// (their speakers are unknown).
std::string Remix(uint16_t from, uint16_t to) {
    if (from == to) {
        return "";
    }
    const auto mean = [from] {
        std::string mix;
        for (uint16_t c = 1; c <= from; ++c) {
            mix += (c > 1 ? "," : "") + std::to_string(c) + "v" + std::to_string(1.0 / from);
        }
        return mix;
    };
    if (to == 1) {
        return "remix " + mean();
    }
    if (from == 1) {
        return "remix 1 1";
    }
    if (from == 3) {
        return "remix 1 2";
    }
    if (from > 8) {
        return "remix " + mean() + " " + mean();
    }
    const auto v = [](int c, double w) { return std::to_string(c) + "v" + std::to_string(w); };
    if (from == 4) {
        // Quad: each front with its back at -3 dB.
        const double quadFront = 1 / (1 + std::sqrt(0.5));
        const double back = std::sqrt(0.5) * quadFront;
        return "remix " + v(1, quadFront) + "," + v(3, back) + " " + v(2, quadFront) + "," +
               v(4, back);
    }
    const double front = 1 / (1 + 2 * std::sqrt(0.5));
    const double side = std::sqrt(0.5) * front;
    return "remix " + v(1, front) + "," + v(3, side) + "," + v(5, side) + " " + v(2, front) + "," +
           v(3, side) + "," + v(6, side);
}

// A low-pass filter that keeps the band both resamplers keep flat, 80% of the lower Nyquist
// frequency: above it each design may roll off in its own way.
std::string Passband(uint32_t rateA, uint32_t rateB) {
    return " sinc -" + std::to_string(std::min(rateA, rateB) * 2 / 5);
}

// The source as the reference decoder gives it, in float (sox's IMA ADPCM decoder is the
// reference one, and sox reads RIFX, which ffmpeg misreads or refuses, libsndfile the RIFX that
// sox cannot read; ffmpeg's for the others), mixed and resampled by sox, and in the band kept.
std::vector<float> Reference(const std::string& path, const test::ManifestRow& row, uint32_t rate,
                             uint16_t channels) {
    test::TempDir dir;
    const auto decoded = dir.File("decoded.f32");
    const auto converted = dir.File("converted.f32");
    const auto srcChannels = static_cast<uint16_t>(row.Int("channels"));
    const auto srcRate = static_cast<uint32_t>(row.Int("sample_rate"));
    std::string decode;
    if (row["ref_tool"] == "libsndfile") {
        // Its own float output is scaled otherwise: its 16-bit decode, made float by sox.
        const auto pcm = dir.File("decoded.raw"); // named so, libsndfile writes no header
        decode = "sndfile-convert -pcm16 -endian=little " + Quote(path) + " " + Quote(pcm) +
                 " && sox -t raw -e signed-integer -b 16 -L -r " + std::to_string(srcRate) +
                 " -c " + std::to_string(srcChannels) + " " + Quote(pcm) + kRawFloat +
                 Quote(decoded);
    } else if (row.Int("wFormatTag") == WAVE_FORMAT_IMA_ADPCM || row["form"] == "RIFX") {
        decode = "sox -D " + Quote(path) + kRawFloat + Quote(decoded);
    } else {
        decode = "ffmpeg -nostdin -v error -i " + Quote(path) + " -f f32le -c:a pcm_f32le " +
                 Quote(decoded);
    }
    const std::string convert =
        "sox -D" + std::string(kRawFloat) + "-r " + std::to_string(srcRate) + " -c " +
        std::to_string(srcChannels) + " " + Quote(decoded) + kRawFloat + Quote(converted) + " " +
        Remix(srcChannels, channels) + " rate -v " + std::to_string(rate) + Passband(srcRate, rate);
    if (test::RunCommand(decode + " 2>/dev/null").status != 0 ||
        test::RunCommand(convert + " 2>/dev/null").status != 0) {
        return {};
    }
    return Floats(test::ReadFile(converted));
}

// Our file in float, in the band the reference keeps.
std::vector<float> InBand(const std::string& path, uint32_t srcRate, uint32_t rate) {
    test::TempDir dir;
    const auto filtered = dir.File("filtered.f32");
    if (test::RunCommand("sox -D " + Quote(path) + kRawFloat + Quote(filtered) +
                         Passband(srcRate, rate) + " 2>/dev/null")
            .status != 0) {
        return {};
    }
    return Floats(test::ReadFile(filtered));
}

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.fixture << " to " << c.to.tag << ", " << c.to.format;
}

class ChainInterop : public testing::TestWithParam<Case> {};

TEST_P(ChainInterop, EndsDoneInAFileOfTheSourcesLengthThatFfmpegDecodes) {
    const Case& c = GetParam();
    const auto& row = RowOf(c.fixture);
    const std::string source = test::Fixture(c.fixture);
    test::TempDir dir;
    const std::string out = dir.File("out.wav");

    cSonabrix control;
    Sink sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat(c.to.tag, c.to.format);
    control.SourceFile(source);
    control.Destination(out);
    control.ConvertX();
    ASSERT_EQ(sink.endings, std::vector<std::string>{"Done"});

    const WAVEFORMATEX to = ReadWaveFormat(c.to.record);
    const std::vector<uint8_t> written = test::ReadFile(out);
    const test::ChunkLocation fmt = test::FindChunk(out, "fmt ");
    ASSERT_GE(fmt.size, 16u);
    ASSERT_GE(written.size(), static_cast<std::size_t>(fmt.offset) + fmt.size);
    const auto at = static_cast<std::size_t>(fmt.offset);
    EXPECT_EQ(ReadLE16(written, at), to.wFormatTag) << "the format written";
    EXPECT_EQ(ReadLE32(written, at + 4), to.nSamplesPerSec);
    if (row.Int("frames") == 0) {
        EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        return; // nothing to decode
    }
    std::string log;
    const auto decoded = test::AsSamples(test::FfmpegDecode(out, &log));
    EXPECT_EQ(test::ToolWarnings(log), "");

    // The source's length by ffmpeg's decode of it (for RIFX, its reference tool's), which
    // agrees with ours on every fixture.
    const auto srcChannels = static_cast<std::size_t>(row.Int("channels"));
    const double srcRate = static_cast<double>(row.Int("sample_rate"));
    const auto srcDecode = row["ref_tool"] == "libsndfile" ? test::SndfileDecode(source)
                           : row["form"] == "RIFX"         ? test::SoxDecode(source)
                                                           : test::FfmpegDecode(source);
    const double srcSeconds = static_cast<double>(srcDecode.size() / 2 / srcChannels) / srcRate;
    const double outSeconds =
        static_cast<double>(decoded.size() / to.nChannels) / to.nSamplesPerSec;
    const double slack = (BlockFrames(c.to.record) + 1.0) / to.nSamplesPerSec;
    EXPECT_NEAR(outSeconds, srcSeconds, slack);

    if (to.wFormatTag != WAVE_FORMAT_PCM) {
        return;
    }
    const auto srcRate32 = static_cast<uint32_t>(row.Int("sample_rate"));
    const auto reference = Reference(source, row, to.nSamplesPerSec, to.nChannels);
    const auto ours = InBand(out, srcRate32, to.nSamplesPerSec);
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(ours.empty());
    const std::size_t n = std::min(reference.size(), ours.size());
    double signal = 0;
    double residual = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = reference[i];
        signal += r * r;
        residual += (ours[i] - r) * (ours[i] - r);
    }
    if (signal == 0) {
        EXPECT_EQ(residual, 0);
        return;
    }
    EXPECT_LE(10 * std::log10(residual / signal), -60.0);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.fixture.substr(0, info.param.fixture.rfind('.')) + "_to_" +
                       info.param.to.tag + "_" + info.param.to.format;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(FixturesToTags, ChainInterop, testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace sonabrix
