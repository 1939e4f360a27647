// The FLAC, Ogg Vorbis and Opus sources against the reference decoders, one line a case: files
// made by the reference encoders and by ffmpeg in the test's folder, decoded by our source and
// by flac -d, oggdec and opusdec. FLAC decodes bit for bit; Opus is the same 32-bit floats as
// opusdec --float and as many frames; Vorbis, which oggdec writes only as 16-bit PCM, is the
// same samples once our floats are rounded as libvorbisfile rounds them for oggdec (x 32768,
// to the nearest, clipped).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "CodedFiles.h"
#include "SourceReads.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/acm/WaveFormat.h"
#include "sources/flac/FlacSource.h"
#include "sources/opus/OpusSource.h"
#include "sources/vorbis/VorbisSource.h"

namespace sonabrix {
namespace {

enum class Compare {
    Bytes,     // the reference's data bytes
    Rounded16, // our floats rounded to 16 bits are the reference's samples
};

struct Case {
    const char* name;
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    const char* tools;  // what the case runs, beside sox
    const char* encode; // makes `coded` from src.wav
    const char* decode; // makes ref.wav from `coded`
    Compare compare;
};

constexpr const char* kFlacDecode = "flac -s -d -f coded -o ref.wav";
constexpr const char* kVorbisDecode = "oggdec -Q -o ref.wav coded";
constexpr const char* kOpusDecode = "opusdec --quiet --float --rate 48000 coded ref.wav";

const Case kCases[] = {
    {"flac 16-bit stereo", 44100, 2, 16, "flac", "flac -s -5 src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac 24-bit stereo 96 kHz", 96000, 2, 24, "flac", "flac -s -8 src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac 8-bit mono", 11025, 1, 8, "flac", "flac -s src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac 32-bit stereo", 48000, 2, 32, "flac", "flac -s src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac 5.1 16-bit", 48000, 6, 16, "flac", "flac -s src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac 7.1 24-bit", 48000, 8, 24, "flac", "flac -s src.wav -o coded", kFlacDecode,
     Compare::Bytes},
    {"flac an odd rate, 3 channels", 7350, 3, 16, "flac",
     "flac -s --channel-map=none src.wav -o coded", kFlacDecode, Compare::Bytes},
    {"flac by ffmpeg, 16-bit", 32000, 2, 16, "flac ffmpeg",
     "ffmpeg -nostdin -v error -i src.wav -c:a flac -f flac coded", kFlacDecode, Compare::Bytes},
    {"flac by ffmpeg, 24-bit", 88200, 2, 24, "flac ffmpeg",
     "ffmpeg -nostdin -v error -i src.wav -c:a flac -f flac coded", kFlacDecode, Compare::Bytes},
    {"vorbis stereo", 44100, 2, 16, "oggenc oggdec", "oggenc -Q -q 4 src.wav -o coded",
     kVorbisDecode, Compare::Rounded16},
    {"vorbis mono 8 kHz", 8000, 1, 16, "oggenc oggdec", "oggenc -Q -q 0 src.wav -o coded",
     kVorbisDecode, Compare::Rounded16},
    {"vorbis by ffmpeg", 22050, 2, 16, "ffmpeg oggdec",
     "ffmpeg -nostdin -v error -i src.wav -c:a libvorbis -f ogg coded", kVorbisDecode,
     Compare::Rounded16},
    {"opus stereo from 44.1 kHz", 44100, 2, 16, "opusenc opusdec", "opusenc --quiet src.wav coded",
     kOpusDecode, Compare::Bytes},
    {"opus mono 16 kHz, low bit rate", 16000, 1, 16, "opusenc opusdec",
     "opusenc --quiet --bitrate 12 src.wav coded", kOpusDecode, Compare::Bytes},
    {"opus 5.1", 48000, 6, 16, "opusenc opusdec", "opusenc --quiet src.wav coded", kOpusDecode,
     Compare::Bytes},
    {"opus by ffmpeg", 48000, 2, 16, "ffmpeg opusdec",
     "ffmpeg -nostdin -v error -i src.wav -c:a libopus -f ogg coded", kOpusDecode, Compare::Bytes},
};

std::unique_ptr<DecodedSource> SourceFor(const Case& c) {
    const std::string_view name = c.name;
    if (name.starts_with("flac")) {
        return std::make_unique<FlacSource>();
    }
    if (name.starts_with("vorbis")) {
        return std::make_unique<VorbisSource>();
    }
    return std::make_unique<OpusSource>();
}

// The 16-bit samples libvorbisfile hands oggdec for these floats.
std::vector<uint8_t> Rounded16(std::span<const uint8_t> floats) {
    std::vector<uint8_t> out;
    out.reserve(floats.size() / 2);
    for (std::size_t i = 0; i + 4 <= floats.size(); i += 4) {
        float v = 0;
        std::memcpy(&v, floats.data() + i, 4);
        const auto s =
            static_cast<int16_t>(std::clamp<long>(std::lrint(v * 32768.f), -32768, 32767));
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

TEST(CompressedInterop, DecodesAsTheReferenceDecoders) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string tools = c.tools;
        bool missing = false;
        for (std::size_t at = 0; at < tools.size();) {
            const auto space = tools.find(' ', at);
            const auto tool = tools.substr(at, space == std::string::npos ? space : space - at);
            if (!test::MissingTool({"sox", tool}).empty()) {
                missing = true;
            }
            at = space == std::string::npos ? tools.size() : space + 1;
        }
        if (missing) {
            GTEST_SKIP() << "the reference tools are not installed: sox " << c.tools;
        }
        test::TempDir dir;
        ASSERT_TRUE(test::MakeSignal(dir, "src.wav", c.rate, c.channels, c.bits, 2.5));
        ASSERT_TRUE(test::RunIn(dir, c.encode));
        ASSERT_TRUE(test::RunIn(dir, c.decode));
        auto source = SourceFor(c);
        ASSERT_EQ(source->OpenSource(dir.File("coded")), SourceStatus::Ok) << source->OpenFailure();
        const auto ours = test::ReadToEnd(*source);
        const auto reference = test::DataOf(dir.File("ref.wav"));
        ASSERT_FALSE(reference.empty());
        const auto compared = c.compare == Compare::Bytes ? ours : Rounded16(ours);
        EXPECT_EQ(compared.size(), reference.size());
        EXPECT_TRUE(compared == reference) << "the decodes differ";
        EXPECT_TRUE(source->Metadata().warnings.empty());
        // The length the source states is the length it decodes.
        EXPECT_EQ(static_cast<int64_t>(ours.size()),
                  source->info().Frames() * ReadWaveFormat(source->WFXPointer()).nBlockAlign);
    }
}

// Each channel of what a 5.1 or 7.1 Vorbis or Opus file decodes to is the source's channel of
// the same place, WAVE order in, WAVE order out. (oggdec 1.4.2 writes the channels of 5.1 in
// another order, FL FR FC BR LFE BL, so it is no reference here.)
TEST(CompressedInterop, ChannelsComeOutInTheSourcesOrder) {
    const struct {
        const char* name;
        uint16_t channels;
        const char* tool;
        const char* encode;
    } cases[] = {
        {"vorbis 5.1", 6, "oggenc", "oggenc -Q src.wav -o coded"},
        {"vorbis 7.1", 8, "oggenc", "oggenc -Q src.wav -o coded"},
        {"opus 5.1", 6, "opusenc", "opusenc --quiet src.wav coded"},
        {"opus 7.1", 8, "opusenc", "opusenc --quiet src.wav coded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (const auto missing = test::MissingTool({"sox", c.tool}); !missing.empty()) {
            GTEST_SKIP() << missing << " is not installed";
        }
        test::TempDir dir;
        ASSERT_TRUE(test::MakeSignal(dir, "src.wav", 48000, c.channels, 16, 1));
        ASSERT_TRUE(test::RunIn(dir, c.encode));
        std::unique_ptr<DecodedSource> source;
        if (std::string_view(c.name).starts_with("vorbis")) {
            source = std::make_unique<VorbisSource>();
        } else {
            source = std::make_unique<OpusSource>();
        }
        ASSERT_EQ(source->OpenSource(dir.File("coded")), SourceStatus::Ok);
        const auto ours = test::ReadToEnd(*source);
        const auto input = test::DataOf(dir.File("src.wav"));
        const std::size_t n = c.channels;
        const std::size_t frames = std::min(ours.size() / 4, input.size() / 2) / n;
        const auto our = [&](std::size_t f, std::size_t ch) {
            float v = 0;
            std::memcpy(&v, ours.data() + (f * n + ch) * 4, 4);
            return static_cast<double>(v);
        };
        const auto in = [&](std::size_t f, std::size_t ch) {
            const std::size_t at = (f * n + ch) * 2;
            return static_cast<int16_t>(input[at] | (input[at + 1] << 8)) / 32768.0;
        };
        // The source channel each of ours is most like: by correlation, as the encoders filter
        // the LFE channel and shape the others' noise.
        for (std::size_t ch = 0; ch < n; ++ch) {
            std::size_t nearest = n;
            double most = -1;
            for (std::size_t from = 0; from < n; ++from) {
                double cross = 0;
                double a = 0;
                double b = 0;
                for (std::size_t f = 0; f < frames; ++f) {
                    cross += our(f, ch) * in(f, from);
                    a += our(f, ch) * our(f, ch);
                    b += in(f, from) * in(f, from);
                }
                const double r = a > 0 && b > 0 ? std::abs(cross) / std::sqrt(a * b) : 0;
                if (r > most) {
                    most = r;
                    nearest = from;
                }
            }
            EXPECT_EQ(nearest, ch);
        }
    }
}

} // namespace
} // namespace sonabrix
