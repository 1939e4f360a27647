// MP3 files of our writer against lame at the same setting, one line a case: the same bytes as
// lame's file; mpg123 (the reference decoder, gapless), ffmpeg and our MP3 source decode them to
// the source's frame count; their SNR is lame's within 0.3 dB; their LAME/Xing frame states the
// frames that follow it and the encoder delay and padding that lame's own file states.
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "InteropKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/mp3/EncMP3.h"
#include "platform/Bytes.h"
#include "sources/mp3/DecMP3.h"
#include "sources/mp3/MpegFrameHeader.h"

namespace sonabrix {
namespace {

struct Case {
    const char* name;
    uint32_t rate;
    uint16_t channels;
    Mp3Settings settings;
    const char* lame; // the same setting for the lame program
};

const Case kCases[] = {
    {"default (-V4) stereo 44.1k", 44100, 2, {}, "-V4"},
    {"CBR 128k stereo 44.1k", 44100, 2, {.mode = Mp3Mode::Cbr, .kbps = 128}, "-b 128"},
    {"CBR 320k stereo 48k", 48000, 2, {.mode = Mp3Mode::Cbr, .kbps = 320}, "-b 320"},
    {"CBR 64k mono 32k", 32000, 1, {.mode = Mp3Mode::Cbr, .kbps = 64}, "-b 64"},
    {"ABR 160k stereo 44.1k", 44100, 2, {.mode = Mp3Mode::Abr, .kbps = 160}, "--abr 160"},
    {"ABR 48k mono 22.05k (MPEG-2)", 22050, 1, {.mode = Mp3Mode::Abr, .kbps = 48}, "--abr 48"},
    {"VBR -V0 stereo 44.1k", 44100, 2, {.mode = Mp3Mode::Vbr, .quality = 0}, "-V0"},
    {"VBR -V2.5 stereo 48k", 48000, 2, {.mode = Mp3Mode::Vbr, .quality = 2.5}, "-V2.5"},
    {"VBR -V9 mono 16k (MPEG-2)", 16000, 1, {.mode = Mp3Mode::Vbr, .quality = 9}, "-V9"},
    {"VBR -V6 stereo 11.025k (MPEG-2.5)", 11025, 2, {.mode = Mp3Mode::Vbr, .quality = 6}, "-V6"},
    // Not one of MPEG's rates: LAME resamples to the one it chooses, as the lame program does.
    {"VBR -V4 stereo 96k, resampled by LAME", 96000, 2, {}, "-V4"},
};

bool HaveTools() {
    return test::RunCommand("command -v lame && command -v mpg123 && command -v ffmpeg && "
                            "command -v ffprobe && command -v sox")
               .status == 0;
}

// What the LAME/Xing frame after the tag states.
struct LameHeader {
    bool found = false;
    uint32_t frames = 0; // MPEG frames after this one
    int delay = 0;
    int padding = 0;
    int samplesPerFrame = 0;
};

LameHeader ReadLameHeader(std::span<const uint8_t> file) {
    std::size_t at = 0;
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        at = 10 + ((std::size_t{file[6]} << 21) | (std::size_t{file[7]} << 14) |
                   (std::size_t{file[8]} << 7) | file[9]);
    }
    const auto header = ReadLayer3Header(file.subspan(at));
    if (!header) {
        return {};
    }
    LameHeader h;
    const bool mpeg1 = header->version == MpegFrameHeader::Version::Mpeg1;
    h.samplesPerFrame = mpeg1 ? 1152 : 576;
    // The side information's length decides where the tag starts.
    const std::size_t side = mpeg1 ? (header->mono ? 17 : 32) : (header->mono ? 9 : 17);
    const auto frame = file.subspan(at, static_cast<std::size_t>(header->length));
    std::size_t x = 4 + side;
    const std::string id(frame.begin() + static_cast<std::ptrdiff_t>(x),
                         frame.begin() + static_cast<std::ptrdiff_t>(x + 4));
    if (id != "Xing" && id != "Info") {
        return {};
    }
    const uint32_t flags = ReadBE32(frame, x + 4);
    x += 8;
    if ((flags & 1) != 0) {
        h.frames = ReadBE32(frame, x);
        x += 4;
    }
    x += (flags & 2) != 0 ? 4 : 0;
    x += (flags & 4) != 0 ? 100 : 0;
    x += (flags & 8) != 0 ? 4 : 0;
    // The LAME extension: 9 bytes of version, then the delay and padding 21 bytes on.
    if (std::string(frame.begin() + static_cast<std::ptrdiff_t>(x),
                    frame.begin() + static_cast<std::ptrdiff_t>(x + 4)) != "LAME") {
        return {};
    }
    const auto d = frame.subspan(x + 21, 3);
    h.delay = (d[0] << 4) | (d[1] >> 4);
    h.padding = ((d[1] & 0x0f) << 8) | d[2];
    h.found = true;
    return h;
}

// The MPEG frames after the first (the LAME/Xing one), walked header by header.
uint32_t CountAudioFrames(std::span<const uint8_t> file) {
    std::size_t at = 0;
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        at = 10 + ((std::size_t{file[6]} << 21) | (std::size_t{file[7]} << 14) |
                   (std::size_t{file[8]} << 7) | file[9]);
    }
    uint32_t frames = 0;
    while (const auto h = ReadLayer3Header(file.subspan(at))) {
        at += static_cast<std::size_t>(h->length);
        ++frames;
        if (at >= file.size()) {
            break;
        }
    }
    return frames == 0 ? 0 : frames - 1;
}

// Our writer fed in chunks one byte short of its chunk size, so that frames straddle chunks.
WriterStatus OurEncode(const std::vector<uint8_t>& pcm, int rate, int channels,
                       const Mp3Settings& settings, const std::string& path) {
    EncMP3 writer;
    writer.Settings(settings);
    int32_t chunk = 0;
    const WriterStatus init = writer.Init(path, rate, static_cast<int16_t>(channels), 16, chunk);
    if (init != WriterStatus::Ok) {
        return init;
    }
    const auto step = static_cast<std::size_t>(chunk) - 1;
    for (std::size_t at = 0; at < pcm.size(); at += step) {
        const auto part = std::span(pcm).subspan(at, std::min(step, pcm.size() - at));
        if (const WriterStatus s = writer.Encode(part); s != WriterStatus::Ok) {
            return s;
        }
    }
    return writer.DeInit();
}

std::vector<uint8_t> Mpg123Decode(const test::TempDir& dir, const std::string& mp3) {
    const auto wav = dir.File("mpg123.wav");
    if (test::RunCommand("mpg123 -q --gapless -w '" + wav + "' '" + mp3 + "'").status != 0) {
        return {};
    }
    return test::SoxDecode(wav);
}

TEST(Mp3WriterInterop, DecodersKeepTheFrameCountAndTheQualityIsLames) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs lame, mpg123, ffmpeg and sox (scripts/install-deps installs them)";
    }
    // An odd length, so that the encoder's padding is not a whole number of frames.
    constexpr double kSeconds = 2.3;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const auto wav = dir.File("in.wav");
        const auto ours = dir.File("ours.mp3");
        const auto theirs = dir.File("lame.mp3");
        const auto pcm = test::AsBytes(test::MusicLike(kSeconds, c.rate, c.channels));
        test::WriteFile(wav, test::BuildRiff({test::PcmFmtChunk(c.rate, c.channels, 16),
                                              test::Chunk{"data", pcm, std::nullopt, true}}));
        const auto frameBytes = static_cast<std::size_t>(c.channels) * 2;
        const auto sourceFrames = static_cast<int64_t>(pcm.size() / frameBytes);
        ASSERT_EQ(OurEncode(pcm, c.rate, c.channels, c.settings, ours), WriterStatus::Ok);
        ASSERT_EQ(test::RunCommand(std::string("lame --quiet ") + c.lame + " '" + wav + "' '" +
                                   theirs + "'")
                      .status,
                  0);

        // The LAME/Xing frame: the frames that follow it, and lame's delay and padding.
        const auto ourFile = test::ReadFile(ours);
        const auto lameFile = test::ReadFile(theirs);
        const LameHeader our = ReadLameHeader(ourFile);
        const LameHeader lame = ReadLameHeader(lameFile);
        ASSERT_TRUE(our.found);
        ASSERT_TRUE(lame.found);
        // Without tags, LAME set up as the lame program sets it up writes the program's file.
        EXPECT_TRUE(ourFile == lameFile) << "our file differs from lame's";
        EXPECT_EQ(our.frames, CountAudioFrames(ourFile));
        EXPECT_EQ(our.frames, lame.frames);
        EXPECT_EQ(our.delay, lame.delay);
        EXPECT_EQ(our.padding, lame.padding);

        // mpg123's gapless decode is as long as lame's, which is the source's at the rate
        // LAME encodes at.
        const auto mpg123 = Mpg123Decode(dir, ours);
        const auto mpg123Lame = Mpg123Decode(dir, theirs);
        ASSERT_FALSE(mpg123.empty());
        EXPECT_EQ(mpg123.size(), mpg123Lame.size());
        EXPECT_EQ(static_cast<int64_t>(our.frames) * our.samplesPerFrame - our.delay - our.padding,
                  static_cast<int64_t>(mpg123.size() / frameBytes));
        EXPECT_EQ(test::OurMp3Decode(ours), mpg123) << "our MP3 source differs from mpg123";
        DecMP3 source;
        ASSERT_EQ(source.OpenSource(ours), SourceStatus::Ok);
        EXPECT_EQ(source.Frames(), static_cast<int64_t>(mpg123.size() / frameBytes));
        std::string log;
        const auto ffmpeg = test::FfmpegDecode(ours, &log);
        EXPECT_EQ(ffmpeg.size(), mpg123.size());
        EXPECT_EQ(test::ToolWarnings(log), "");

        const bool sameRate = c.rate <= 48000;
        if (sameRate) {
            EXPECT_EQ(static_cast<int64_t>(mpg123.size() / frameBytes), sourceFrames);
            const auto original = test::AsSamples(pcm);
            const double ourSnr = test::SnrDb(original, test::AsSamples(mpg123));
            const double lameSnr = test::SnrDb(original, test::AsSamples(mpg123Lame));
            EXPECT_NEAR(ourSnr, lameSnr, 0.3);
            EXPECT_GT(ourSnr, 5.0);
        } else {
            EXPECT_NEAR(static_cast<double>(mpg123.size() / frameBytes),
                        static_cast<double>(sourceFrames) * 48000 / c.rate, 1.0);
        }
    }
}

TEST(Mp3WriterInterop, ToolsShowTheTagsAndThePicture) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs lame, mpg123, ffmpeg and sox (scripts/install-deps installs them)";
    }
    const test::TempDir dir;
    const auto mp3 = dir.File("tagged.mp3");
    const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    RunMetadata meta;
    meta.metadata.info = {
        {FourCC("INAM"), text("Caf\xc3\xa9 Title")},
        {FourCC("IART"), text("An Artist")},
        {FourCC("IPRD"), text("An Album")},
        {FourCC("ICRD"), text("2021")},
        {FourCC("ITRK"), text("7")},
        {FourCC("IGNR"), text("Jazz")},
        {FourCC("ICMT"), text("A comment")},
        {FourCC("ICOP"), text("(c) Someone")},
        {FourCC("ITCH"), text("A Technician")},
        {FourCC("ISFT"), text("A Program")},
    };
    EncMP3 writer;
    writer.Metadata(meta);
    // The encoder's own text wins over the field.
    writer.Artist("Another Artist");
    writer.Composer("A Composer");
    writer.Pictures(
        {{.mime = "image/png",
          .description = "cover",
          .data = test::ReadFile((test::SourceDir() / "resources/control.png").string())}});
    int32_t chunk = 0;
    ASSERT_EQ(writer.Init(mp3, 44100, 2, 16, chunk), WriterStatus::Ok);
    const std::vector<uint8_t> silence(44100 * 4);
    ASSERT_EQ(writer.Encode(std::span(silence).first(static_cast<std::size_t>(chunk))),
              WriterStatus::Ok);
    ASSERT_EQ(writer.DeInit(), WriterStatus::Ok);

    const auto tags = test::FfprobeTags(mp3);
    const std::map<std::string, std::string> expected = {
        {"title", "Caf\xc3\xa9 Title"},
        {"artist", "Another Artist"},
        {"album", "An Album"},
        {"date", "2021"},
        {"track", "7"},
        {"genre", "Jazz"},
        {"comment", "A comment"},
        {"copyright", "(c) Someone"},
        {"encoded_by", "A Technician"},
        {"encoder", "A Program"},
        {"composer", "A Composer"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(tags.contains(key) ? tags.at(key) : "(none)", value) << key;
    }
    const auto picture = test::CommandOutput(
        "ffprobe -v error -select_streams v -show_entries stream=codec_name:stream_disposition="
        "attached_pic -of default=noprint_wrappers=1 '" +
        mp3 + "'");
    EXPECT_NE(picture.find("codec_name=png"), std::string::npos) << picture;
    EXPECT_NE(picture.find("DISPOSITION:attached_pic=1"), std::string::npos) << picture;

    // Our MP3 source reads the fields back by the same table.
    DecMP3 source;
    ASSERT_EQ(source.OpenSource(mp3), SourceStatus::Ok);
    const auto& info = source.Metadata().info;
    const auto field = [&](const char(&id)[5]) {
        for (const auto& e : info) {
            if (e.id == FourCC(id)) {
                return std::string(e.value.begin(), e.value.end());
            }
        }
        return std::string();
    };
    EXPECT_EQ(field("INAM"), "Caf\xc3\xa9 Title");
    EXPECT_EQ(field("ITCH"), "A Technician");
    EXPECT_EQ(field("ISFT"), "A Program");
}

} // namespace
} // namespace sonabrix
