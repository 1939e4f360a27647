#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/mp3/Mp3Driver.h"
#include "codecs/mp3/Mp3Format.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

std::vector<std::shared_ptr<const AcmDriver>> Drivers() {
    return {MakeBuiltInDrivers().at(0), MakeMp3Driver()};
}

test::Chunk MakeChunk(const char* id, std::vector<uint8_t> data) {
    return {id, std::move(data), std::nullopt, true};
}

// libsndfile's decode to 16-bit PCM, its standard error in `log`.
std::vector<uint8_t> SndfileDecode(const std::string& path, std::string& log) {
    test::TempDir dir;
    const auto out = dir.File("out.raw");
    const auto err = dir.File("stderr.txt");
    const auto r =
        test::RunCommand("sndfile-convert -pcm16 '" + path + "' '" + out + "' 2>'" + err + "'");
    const auto text = test::ReadFile(err);
    log.assign(text.begin(), text.end());
    return r.status == 0 && std::filesystem::exists(out) ? test::ReadFile(out)
                                                         : std::vector<uint8_t>{};
}

struct Agreement {
    long offset = 0;       // frames by which `test` is late against `reference`
    int maxDifference = 0; // over the samples both hold at that offset
    std::size_t differing = 0;
    std::size_t compared = 0;
};

// Finds the offset (within two MPEG-1 frames either way) at which two decodes agree best over a
// window in their middle, then compares every sample at it.
Agreement Agree(std::span<const int16_t> reference, std::span<const int16_t> test,
                uint16_t channels) {
    const long frames = static_cast<long>(std::min(reference.size(), test.size()) / channels);
    const long window = std::min<long>(1024, frames / 4);
    const long middle = frames / 2;
    const auto at = [channels](std::span<const int16_t> s, long frame, long c) {
        return static_cast<int>(s[static_cast<std::size_t>(frame * channels + c)]);
    };
    Agreement best;
    long bestSum = -1;
    for (long offset = -2304; offset <= 2304; ++offset) {
        long sum = 0;
        for (long f = middle; f < middle + window && f + offset < frames; ++f) {
            for (long c = 0; c < channels; ++c) {
                sum += std::abs(at(reference, f, c) - at(test, f + offset, c));
            }
        }
        if (bestSum < 0 || sum < bestSum) {
            bestSum = sum;
            best.offset = offset;
        }
    }
    const long testFrames = static_cast<long>(test.size() / channels);
    const long refFrames = static_cast<long>(reference.size() / channels);
    for (long f = std::max(0L, -best.offset); f < refFrames && f + best.offset < testFrames; ++f) {
        for (long c = 0; c < channels; ++c) {
            const int d = std::abs(at(reference, f, c) - at(test, f + best.offset, c));
            best.maxDifference = std::max(best.maxDifference, d);
            best.differing += d != 0 ? 1 : 0;
            ++best.compared;
        }
    }
    return best;
}

// How two decodes of equal length agree at any gain: their correlation (1 for the same signal)
// and the gain of b over a.
struct Likeness {
    double correlation;
    double gain;
};
Likeness Compare(std::span<const int16_t> a, std::span<const int16_t> b) {
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const auto x = static_cast<double>(a[i]);
        const auto y = static_cast<double>(b[i]);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return {ab / std::sqrt(aa * bb), ab / aa};
}

// Every MPEG Layer-3 fixture (ffmpeg's files: nBlockAlign and nBlockSize 576 or 1152, whatever
// the frame size) decodes to ffmpeg's samples within 1 LSB, at the same alignment: both decode
// every frame from its first sample (the streams carry no LAME tag) and round the same filter
// bank's output to 16 bits, ffmpeg from its float output.
TEST(Mp3Interop, FixturesDecodeWithinOneLsbOfFfmpeg) {
    ScopedDriverSet set(Drivers());
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept" || row["wFormatTag"] != "85") {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        const auto channels = static_cast<uint16_t>(row.Int("channels"));
        const auto ours = test::AsSamples(test::OurDecode(path));
        std::string log;
        const auto ffmpeg = test::AsSamples(test::FfmpegDecode(path, &log));
        EXPECT_EQ(test::ToolWarnings(log), "");
        EXPECT_EQ(ours.size(), static_cast<std::size_t>(row.Int("frames")) * channels);
        EXPECT_EQ(ffmpeg.size(), ours.size());
        const Agreement a = Agree(ffmpeg, ours, channels);
        std::printf("MP3 %s: offset %ld, max difference %d LSB, %zu of %zu samples differ\n",
                    row["file"].c_str(), a.offset, a.maxDifference, a.differing, a.compared);
        EXPECT_EQ(a.offset, 0);
        EXPECT_LE(a.maxDifference, 1);
        EXPECT_EQ(a.compared, ours.size());
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

// Our files (10 s of music-like input) decode in ffmpeg and libsndfile without a warning on the
// stream, to
// the same length: the input, LAME's delay of 576 and its padding to whole frames, no more than
// the record's codec delay of 1393 and one frame above the input. ffmpeg's samples are ours
// within 1 LSB; libsndfile's are ours at its own gain (sndfile-convert scales a float decode to
// full scale).
TEST(Mp3Interop, OurFilesDecodeInFfmpegAndLibsndfile) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    struct Case {
        uint32_t rate;
        uint16_t channels;
        uint32_t kbps;
    };
    for (const auto& c : {Case{44100, 2, 128}, Case{22050, 1, 64}, Case{8000, 1, 32}}) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " ch, " << c.kbps << " kbit/s");
        const auto input = test::MusicLike(10, c.rate, c.channels);
        const auto record = Mp3Record(c.rate, c.channels, c.kbps);
        const auto path = dir.File("ours.wav");
        ASSERT_TRUE(test::OurEncode(input, c.rate, c.channels, record, path));
        const auto fmt = test::FindChunk(path, "fmt ");
        const auto file = test::ReadFile(path);
        ASSERT_EQ(fmt.size, record.size());
        EXPECT_TRUE(
            std::equal(record.begin(), record.end(), file.begin() + static_cast<long>(fmt.offset)));

        std::string log;
        const auto ffmpeg = test::AsSamples(test::FfmpegDecode(path, &log));
        EXPECT_EQ(test::ToolWarnings(log), "");
        const auto sndfile = test::AsSamples(SndfileDecode(path, log));
        EXPECT_EQ(log, "");
        const auto ours = test::AsSamples(test::OurDecode(path));
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ffmpeg.size(), ours.size());
        EXPECT_EQ(sndfile.size(), ours.size());

        const uint32_t spf = Mp3SamplesPerFrame(c.rate);
        const long excess = static_cast<long>(ours.size() / c.channels) -
                            static_cast<long>(input.size() / c.channels);
        EXPECT_GE(excess, 576);
        EXPECT_LE(excess, static_cast<long>(kMpegLayer3CodecDelay + spf));
        const Agreement a = Agree(ffmpeg, ours, c.channels);
        EXPECT_EQ(a.offset, 0);
        EXPECT_LE(a.maxDifference, 1);
        const Likeness sndfileGain = Compare(ours, sndfile);
        EXPECT_GT(sndfileGain.correlation, 0.999);
        std::printf("MP3 ours %u Hz %u ch %u kbit/s: %zu input frames, decoded %ld more (delay 576 "
                    "+ padding %ld; limit %u); ffmpeg max difference %d LSB; libsndfile "
                    "correlation %.5f at a gain of %.3f\n",
                    c.rate, c.channels, c.kbps, input.size() / c.channels, excess, excess - 576,
                    kMpegLayer3CodecDelay + spf, a.maxDifference, sndfileGain.correlation,
                    sndfileGain.gain);
    }
}

// Other tools' streams in a WAV file: ffmpeg's variable bit rate, and ffmpeg's .mp3 file
// (an ID3v2 tag, then a LAME tag stating the delay and padding) as a data chunk, which decodes
// to the input's length as ffmpeg decodes the .mp3 file itself. A Layer II stream in the same
// record gives nothing: the record says Layer III.
TEST(Mp3Interop, OtherToolsStreamsDecodeAsFfmpegDecodesThem) {
    ScopedDriverSet set(Drivers());
    test::TempDir dir;
    const auto input = test::MusicLike(3, 44100, 2);
    const auto in = dir.File("in.wav");
    test::WriteFile(in, test::BuildRiff({test::PcmFmtChunk(44100, 2, 16),
                                         MakeChunk("data", test::AsBytes(input))}));
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i '" + in + "' ";
    const auto wrap = [&](const std::string& stream, const std::string& name) {
        const auto path = dir.File(name);
        test::WriteFile(path, test::BuildRiff({MakeChunk("fmt ", Mp3Record(44100, 2, 128)),
                                               MakeChunk("data", test::ReadFile(stream))}));
        return path;
    };

    const auto vbr = dir.File("vbr.wav");
    ASSERT_EQ(test::RunCommand(ffmpeg + "-c:a libmp3lame -q:a 2 -f wav '" + vbr + "'").status, 0);
    const auto mp3 = dir.File("tagged.mp3");
    ASSERT_EQ(test::RunCommand(ffmpeg + "-c:a libmp3lame -b:a 160k '" + mp3 + "'").status, 0);
    const auto mp2 = dir.File("layer2.mp2");
    ASSERT_EQ(test::RunCommand(ffmpeg + "-c:a mp2 -b:a 192k '" + mp2 + "'").status, 0);

    for (const auto& [ours, reference] :
         {std::pair{vbr, vbr}, std::pair{wrap(mp3, "tagged.wav"), mp3}}) {
        SCOPED_TRACE(reference);
        const auto decoded = test::AsSamples(test::OurDecode(ours));
        const auto expected = test::AsSamples(test::FfmpegDecode(reference));
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(decoded.size(), expected.size());
        const Agreement a = Agree(expected, decoded, 2);
        EXPECT_EQ(a.offset, 0);
        EXPECT_LE(a.maxDifference, 1);
    }
    EXPECT_EQ(test::AsSamples(test::OurDecode(wrap(mp3, "tagged.wav"))).size(), input.size());
    EXPECT_TRUE(test::OurDecode(wrap(mp2, "layer2.wav")).empty());
}

} // namespace
} // namespace sonabrix
