/*
 * Holds PCM and float conversion to what ffmpeg makes of the same fixtures, and to sums worked out
 * in the tests. Read cuts a fixture into its format record and its data. Convert runs that data
 * through a built-in driver, FfmpegRaw fetches the reference bytes, and Words turns either side
 * into signed integers that can be compared within a tolerance. Other tests take the longer ways
 * through cPCM, AcmStream and EncWAV, with a driver set installed for the length of the test.
 */
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "codecs/pcm/ChannelMixer.h"
#include "encoders/EncWAV.h"
#include "engine/cPCM.h"
#include "platform/acm/AcmDriver.h"
#include "platform/acm/AcmStream.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

// Read fills this by position, so the order of the members matters. The data keeps the file's own
// sample encoding, which only the record beside it describes.
struct FixtureBytes {
    std::vector<uint8_t> record;
    std::vector<uint8_t> data;
    uint32_t rate = 0;
    uint16_t channels = 0;
};

// A name missing from the manifest records a failure and gives an empty result with rate and
// channels 0, because a function that returns a value can't use the fatal ASSERT macros. Were a
// name listed twice, the last row would win.
FixtureBytes Read(const std::string& file) {
    const test::ManifestRow* found = nullptr;
    // Built on the first call and kept for the later ones; found points into it.
    static const auto manifest = test::Manifest();
    for (const auto& row : manifest) {
        if (row["file"] == file) {
            found = &row;
        }
    }
    EXPECT_NE(found, nullptr) << file;
    if (found == nullptr) {
        return {};
    }
    const auto& row = *found;
    const auto bytes = test::ReadFile(test::Fixture(file));
    // Offsets and sizes come from the manifest instead of a parse of the file, so the chunks are
    // located independently of DecWAV. Both must lie within the file.
    const auto at = [&](const char* column) {
        return bytes.begin() + static_cast<long>(row.Int(column));
    };
    return {{at("fmt_offset"), at("fmt_offset") + row.Int("fmt_size")},
            {at("data_offset"), at("data_offset") + row.Int("data_size")},
            static_cast<uint32_t>(row.Int("sample_rate")),
            static_cast<uint16_t>(row.Int("channels"))};
}

// The first driver that converts the two records, over the whole data in one call.
std::vector<uint8_t> Convert(std::span<const uint8_t> source, std::span<const uint8_t> destination,
                             std::span<const uint8_t> data) {
    // The order of the set decides when several drivers accept the pair. The drivers are made
    // afresh here, so this helper doesn't depend on any ScopedDriverSet.
    for (const auto& driver : MakeBuiltInDrivers()) {
        if (!driver->CanConvert(source, destination)) {
            continue;
        }
        const auto conversion = driver->OpenConversion(source, destination);
        // Sized for the bound first, then cut to what was really produced, so callers can compare
        // sizes exactly.
        std::vector<uint8_t> out(conversion->DestinationBound(data.size()));
        const Transfer t = conversion->Convert(data, out, true);
        EXPECT_EQ(t.consumed, data.size());
        out.resize(t.produced);
        return out;
    }
    ADD_FAILURE() << "no driver converts";
    return {};
}

// Reads little-endian signed words of 1 to 8 bytes; an incomplete word at the end is dropped.
std::vector<int64_t> Words(const std::vector<uint8_t>& bytes, unsigned width) {
    std::vector<int64_t> out;
    for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
        uint64_t u = 0;
        for (unsigned b = 0; b < width; ++b) {
            u |= static_cast<uint64_t>(bytes[i + b]) << (8 * b);
        }
        // Moves the word's sign bit to bit 63 so that the arithmetic shift back copies it down.
        // With width 3, the bytes 00 00 80 give 0x800000, the shift is 40, and the result is
        // -8388608.
        const unsigned shift = 64 - 8 * width;
        out.push_back(static_cast<int64_t>(u << shift) >> shift);
    }
    return out;
}

// The arguments stand after the input, so ffmpeg applies them to the output: "-f s32le" sets the
// sample format of the raw file, not how the source is read.
std::vector<uint8_t> FfmpegRaw(const std::string& path, const std::string& args) {
    test::TempDir dir;
    const auto out = dir.File("out.raw");
    EXPECT_EQ(
        test::RunCommand("ffmpeg -nostdin -v error -y -i " + path + " " + args + " " + out).status,
        0);
    return test::ReadFile(out);
}

// Integer PCM of every depth converts to 32 bits as ffmpeg decodes it: bit for bit, and for
// 64-bit integers within a step (ffmpeg truncates, we round to the nearest).
TEST(PcmDepthsInterop, OddDepthsDecodeToFfmpegsSamples) {
    const struct {
        const char* file;
        // In steps of the 32-bit result, not of the source's depth.
        int64_t tolerance;
    } cases[] = {
        {"pcm_s12_mono_8000.wav", 0},   {"pcm_u5_mono_8000.wav", 0}, {"ext_s20_stereo_8000.wav", 0},
        {"ext_s24_6ch_22050.wav", 0},   {"amb_s16_4ch_8000.wav", 0}, {"pcm_s24_mono_22050.wav", 0},
        {"pcm_s64_stereo_8000.wav", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto f = Read(c.file);
        const auto ours = Words(
            Convert(f.record, SampleRecord(WAVE_FORMAT_PCM, f.rate, f.channels, 32), f.data), 4);
        const auto theirs = Words(FfmpegRaw(test::Fixture(c.file), "-f s32le"), 4);
        // Fatal, since the loop indexes both vectors by the length of ours.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            ASSERT_LE(std::llabs(ours[i] - theirs[i]), c.tolerance) << i;
        }
    }
}

// Through the engine: float kept as float, and deep PCM at its depth, hand out the data chunk
// unchanged; the float codec widens 32 to 64 bits exactly.
TEST(PcmDepthsInterop, FloatAndDeepPcmPassBitForBit) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    for (const char* file :
         {"float_f32_stereo_22050.wav", "ext_f32_stereo_44100.wav", "float_f64_stereo_8000.wav",
          "pcm_s24_mono_22050.wav", "ext_s24_stereo_48000.wav", "pcm_s32_stereo_11025.wav"}) {
        SCOPED_TRACE(file);
        auto source = std::make_shared<DecWAV>();
        ASSERT_EQ(source->OpenSource(test::Fixture(file)), SourceStatus::Ok);
        cPCM pcm;
        pcm.SetKeepFloat(true);
        ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
        std::vector<uint8_t> out;
        std::vector<uint8_t> chunk(8000);
        // The end is asked for only after a read, and just the got bytes are kept because the
        // buffer is reused. A full 8000 bytes is no whole number of 6-byte frames (24-bit stereo),
        // so the pieces are joined before comparing.
        do {
            int32_t got = 0;
            pcm.GetSamples(chunk, got);
            out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        } while (!pcm.EndOfStream());
        EXPECT_EQ(out, Read(file).data);
    }
    const auto f = Read("float_f32_stereo_22050.wav");
    const auto doubles =
        Convert(f.record, MakeSampleRecord(f.rate, f.channels, 64, WAVE_FORMAT_IEEE_FLOAT), f.data);
    EXPECT_EQ(doubles, FfmpegRaw(test::Fixture("float_f32_stereo_22050.wav"), "-f f64le"));
    // A double holds every 32-bit float value exactly, so narrowing the widened samples must give
    // back the original bytes.
    EXPECT_EQ(Convert(MakeSampleRecord(f.rate, f.channels, 64, WAVE_FORMAT_IEEE_FLOAT),
                      MakeSampleRecord(f.rate, f.channels, 32, WAVE_FORMAT_IEEE_FLOAT), doubles),
              f.data);
}

// 5.1 to stereo and stereo to 5.1 follow the matrices of docs/channels.md, computed here from
// ffmpeg's decode of the source.
TEST(PcmDepthsInterop, ChannelMixesFollowTheDocumentedMatrices) {
    const double c = std::sqrt(0.5);
    // Scales each row to a sum of 1, so full-scale inputs can't exceed full scale: n is about
    // 2.414, the front weighs 0.414, centre and back 0.293 each.
    const double n = 1 + 2 * c;
    // Rows: FL FR FC LFE BL BR.
    const std::vector<std::vector<double>> downmix = {{1 / n, 0, c / n, 0, c / n, 0},
                                                      {0, 1 / n, c / n, 0, 0, c / n}};
    const auto f = Read("ext_s24_6ch_22050.wav");
    const auto in = Words(FfmpegRaw(test::Fixture("ext_s24_6ch_22050.wav"), "-f s32le"), 4);
    const auto mixed =
        Words(Convert(f.record, SampleRecord(WAVE_FORMAT_PCM, f.rate, 2, 24), f.data), 3);
    // Six channels become two, a third as many samples.
    ASSERT_EQ(mixed.size(), in.size() / 3);
    for (std::size_t frame = 0; frame < in.size() / 6; ++frame) {
        for (std::size_t o = 0; o < 2; ++o) {
            double sum = 0;
            for (std::size_t i = 0; i < 6; ++i) {
                // Dividing by 256 takes ffmpeg's 32-bit values to 24-bit steps; the fraction
                // stays, so the expected sum is unrounded.
                sum += downmix[o][i] * static_cast<double>(in[frame * 6 + i]) / 256.0;
            }
            // Half a step is the most that a single rounding to nearest can be off; truncation
            // could miss by almost a whole one. The 1e-9 absorbs floating-point error in the sum.
            ASSERT_LE(std::abs(static_cast<double>(mixed[frame * 2 + o]) - sum), 0.5 + 1e-9)
                << frame << "/" << o;
        }
    }
    // Stereo to 5.1: the fronts alone, the rest silent.
    const auto s = Read("pcm_s16_stereo_44100.wav");
    const auto up =
        Words(Convert(s.record, SampleRecord(WAVE_FORMAT_PCM, s.rate, 6, 16), s.data), 2);
    const auto stereo = Words(s.data, 2);
    ASSERT_EQ(up.size(), stereo.size() * 3);
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        // In the order FL FR FC LFE BL BR, at the source's level with no scaling.
        const std::vector<int64_t> expected = {
            stereo[2 * frame], stereo[2 * frame + 1], 0, 0, 0, 0};
        ASSERT_EQ(std::vector<int64_t>(up.begin() + static_cast<long>(6 * frame),
                                       up.begin() + static_cast<long>(6 * frame + 6)),
                  expected)
            << frame;
    }
    // Without a mask, 3 channels are 2.1, as ffmpeg takes them: the fronts at full level.
    const ChannelMixer three(3, 0, 2);
    EXPECT_EQ(three.Weight(0, 0), 1.0);
    EXPECT_EQ(three.Weight(1, 1), 1.0);
    // The output comes first and the input second: input 2, the LFE, adds nothing to the left,
    // where a centre would be mixed in.
    EXPECT_EQ(three.Weight(0, 2), 0.0);
}

// Destinations of any rate and up to 8 channels open by their fields alone, through a stream
// as the writer opens it, and give the frames the rate asks for.
TEST(PcmDepthsInterop, FieldsReachFormatsNotListed) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    const auto source = MakeSampleRecord(44100, 2, 16);
    // 88200 bytes, or 22050 frames of 4 bytes.
    const auto data = test::NoiseBytes(44100 * 4 / 2); // half a second
    const struct {
        const char* what;
        std::vector<uint8_t> destination;
    } cases[] = {
        {"24-bit 7.1 at 37 kHz", SampleRecord(WAVE_FORMAT_PCM, 37000, 8, 24)},
        {"32-bit mono at 384 kHz", SampleRecord(WAVE_FORMAT_PCM, 384000, 1, 32)},
        {"8-bit 5 channels at 1 kHz", SampleRecord(WAVE_FORMAT_PCM, 1000, 5, 8)},
        {"64-bit float, 3 channels at 22.222 kHz",
         SampleRecord(WAVE_FORMAT_IEEE_FLOAT, 22222, 3, 64)},
        {"32-bit float stereo at 24 kHz", SampleRecord(WAVE_FORMAT_IEEE_FLOAT, 24000, 2, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = AcmStream::Open(source, c.destination, {}).stream;
        ASSERT_NE(stream, nullptr);
        const WAVEFORMATEX to = ReadWaveFormat(c.destination);
        std::vector<uint8_t> out(*stream->DestinationBound(static_cast<uint32_t>(data.size())));
        // The whole input goes in one call, which is therefore both the first and the last.
        const Transfer t = stream->Convert(data, out, {.start = true, .end = true});
        EXPECT_EQ(t.consumed, data.size());
        const double frames = static_cast<double>(t.produced) / to.nBlockAlign;
        // Half a second is half the rate in frames, give or take 1% of the rate plus 16. At 37 kHz
        // that is 18500 within 386; at 1 kHz it is 500 within 26, where the fixed 16 is the larger
        // share.
        EXPECT_NEAR(frames, to.nSamplesPerSec / 2.0, to.nSamplesPerSec / 100.0 + 16);
    }
}

// The writer puts an extensible record into the fmt chunk as it is, and ffmpeg reads the file
// as 24-bit 5.1 with the samples written.
TEST(PcmDepthsInterop, TheWriterKeepsAnExtensibleRecord) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    const auto f = Read("ext_s24_6ch_22050.wav");
    // Built from the fields, not copied from the fixture, so the bytes found in the file can be
    // checked against a record known here.
    const auto record = SampleRecord(WAVE_FORMAT_PCM, f.rate, 6, 24);
    test::TempDir dir;
    const auto out = dir.File("out.wav");
    EncWAV writer;
    writer.SetFormat(record, "22.050 kHz, 24 Bit, 5.1", "PCM");
    int32_t block = 0;
    ASSERT_EQ(writer.Init(out, static_cast<int32_t>(f.rate), 6, 24, block), WriterStatus::Ok);
    ASSERT_EQ(writer.Encode(f.data), WriterStatus::Ok);
    // The file is examined only after DeInit has returned Ok.
    ASSERT_EQ(writer.DeInit(), WriterStatus::Ok);
    const auto fmt = test::FindChunk(out, "fmt ");
    const auto bytes = test::ReadFile(out);
    // Checked first, so that the slice below has the record's length.
    ASSERT_EQ(fmt.size, record.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + fmt.offset,
                                   bytes.begin() + fmt.offset + static_cast<long>(fmt.size)),
              record);
    const auto probe =
        test::RunCommand("ffprobe -v error -show_entries stream=channel_layout,bits_per_sample "
                         "-of default=nw=1 " +
                         out);
    // The exact text also pins the speaker mask: ffmpeg calls the layout with side speakers in
    // place of back ones "5.1(side)".
    EXPECT_EQ(probe.out, "channel_layout=5.1\nbits_per_sample=24\n");
    // Both files go through the same decoder, so only the samples count and differences in their
    // headers don't matter.
    EXPECT_EQ(FfmpegRaw(out, "-f s32le"),
              FfmpegRaw(test::Fixture("ext_s24_6ch_22050.wav"), "-f s32le"));
}

} // namespace
} // namespace sonabrix
