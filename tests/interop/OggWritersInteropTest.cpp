// Our Ogg Vorbis and Ogg Opus files as the reference decoders (oggdec, opusdec) and ffmpeg read
// them: the source's frame count (Opus's at 48 kHz and, through opusdec --rate, at the source's
// rate), a decode as close to the source as oggenc's and opusenc's own files at the same
// setting, the channels in their places, the tags where vorbiscomment, opusinfo and ffprobe look.
#include <algorithm>
#include <bit>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "InteropKit.h"
#include "TestSupport.h"
#include "encoders/opus/EncOpus.h"
#include "encoders/vorbis/EncVorbis.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

enum class Codec { Vorbis, Opus };

struct Case {
    const char* name;
    Codec codec;
    uint32_t rate;
    uint16_t channels;
    std::optional<double> quality; // Vorbis
    std::optional<int64_t> bitrate;
    // The reference encoder at the same setting, of $IN and $OUT.
    std::string reference;
    double snrFloor; // dB, of the decode at the source's rate
    std::optional<OpusApplication> application = {};
    std::optional<BitrateMode> mode = {};
};

const Case kCases[] = {
    {"Vorbis default quality (3) stereo 44.1k",
     Codec::Vorbis,
     44100,
     2,
     {},
     {},
     "oggenc -Q $IN -o $OUT",
     19},
    {"Vorbis q-1 mono 22.05k", Codec::Vorbis, 22050, 1, -1, {}, "oggenc -Q -q -1 $IN -o $OUT", 15},
    {"Vorbis q10 stereo 48k", Codec::Vorbis, 48000, 2, 10, {}, "oggenc -Q -q 10 $IN -o $OUT", 33},
    {"Vorbis q4.5 mono 8k", Codec::Vorbis, 8000, 1, 4.5, {}, "oggenc -Q -q 4.5 $IN -o $OUT", 27},
    {"Vorbis managed 128 kbit/s stereo 44.1k",
     Codec::Vorbis,
     44100,
     2,
     {},
     128000,
     "oggenc -Q --managed -b 128 $IN -o $OUT",
     22},
    {"Opus default bitrate stereo 48k",
     Codec::Opus,
     48000,
     2,
     {},
     {},
     "opusenc --quiet $IN $OUT",
     15},
    {"Opus 32 kbit/s mono 16k",
     Codec::Opus,
     16000,
     1,
     {},
     32000,
     "opusenc --quiet --bitrate 32 $IN $OUT",
     9},
    // opusenc has no application setting: these are held to their floor alone.
    {"Opus 24 kbit/s mono 16k, voip",
     Codec::Opus,
     16000,
     1,
     {},
     24000,
     "",
     6,
     OpusApplication::Voip},
    {"Opus 64 kbit/s stereo 48k, low delay",
     Codec::Opus,
     48000,
     2,
     {},
     64000,
     "",
     14,
     OpusApplication::LowDelay},
    {"Opus 128 kbit/s stereo 44.1k",
     Codec::Opus,
     44100,
     2,
     {},
     128000,
     "opusenc --quiet --bitrate 128 $IN $OUT",
     16},
    {"Opus 96 kbit/s hard CBR stereo 22.05k",
     Codec::Opus,
     22050,
     2,
     {},
     96000,
     "opusenc --quiet --hard-cbr --bitrate 96 $IN $OUT",
     19,
     OpusApplication::Audio,
     BitrateMode::CBR},
};

std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

bool HaveTools() {
    return test::RunCommand("command -v oggenc && command -v oggdec && command -v opusenc && "
                            "command -v opusdec && command -v opusinfo && command -v vorbiscomment "
                            "&& command -v ffmpeg && command -v ffprobe && command -v sox")
               .status == 0;
}

// A WAV file of 16-bit samples.
void WriteWav(const std::string& path, std::span<const int16_t> samples, uint32_t rate,
              uint16_t channels) {
    test::WriteFile(path,
                    test::BuildRiff({test::PcmFmtChunk(rate, channels, 16),
                                     {"data", test::Int16Bytes(samples), std::nullopt, true}}));
}

// A signal of one tone per channel (220 Hz x the channel's number), each its own; the LFE of
// 5.1, 6.1 and 7.1 (the fourth) at 50 Hz, where Opus keeps it.
std::vector<int16_t> TonePerChannel(double seconds, uint32_t rate, uint16_t channels) {
    std::string tones;
    for (uint16_t c = 1; c <= channels; ++c) {
        tones += " sine " + std::to_string(channels >= 6 && c == 4 ? 50 : 220 * c);
    }
    const test::TempDir dir;
    const auto raw = dir.File("tones.raw");
    test::CommandOutput("sox -R -D -n -r " + std::to_string(rate) + " -c " +
                        std::to_string(channels) + " -b 16 -e signed-integer -L -t raw " +
                        Quote(raw) + " synth " + std::to_string(seconds) + tones + " gain -6");
    return test::AsSamples(test::ReadFile(raw));
}

// Runs a whole encode through the writer's contract, as a run does; the status of its DeInit,
// or of the step that failed.
WriterStatus Encode(LossyWriter& writer, std::span<const uint8_t> pcm,
                    std::span<const uint8_t> record, const std::string& path,
                    const ContainerSettings& settings = {}, const WavMetadata& metadata = {}) {
    WriterRun run;
    run.pcm = AudioFormat::FromRecord(record);
    run.metadata.metadata = metadata;
    run.settings = settings;
    writer.Prepare(std::move(run));
    int32_t chunk = 0;
    const WriterStatus init = writer.Init(path, AudioFormat::FromRecord(record), chunk);
    if (init != WriterStatus::Ok) {
        return init;
    }
    EXPECT_GT(chunk, 0);
    for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(chunk)) {
        const auto piece = pcm.subspan(at, std::min(pcm.size() - at, std::size_t(chunk)));
        if (const WriterStatus s = writer.Encode(piece); s != WriterStatus::Ok) {
            writer.Discard();
            return s;
        }
    }
    return writer.DeInit();
}

WriterStatus EncodeCase(const Case& c, std::span<const int16_t> samples, const std::string& path,
                        const WavMetadata& metadata = {}) {
    const auto record = MakeSampleRecord(c.rate, c.channels, 16);
    const auto pcm = test::Int16Bytes(samples);
    ContainerSettings settings;
    settings.vbrQuality = c.quality;
    settings.bitrate = c.bitrate;
    settings.application = c.application;
    settings.bitrateMode = c.mode;
    if (c.codec == Codec::Vorbis) {
        EncVorbis writer;
        return Encode(writer, pcm, record, path, settings, metadata);
    }
    EncOpus writer;
    return Encode(writer, pcm, record, path, settings, metadata);
}

// The reference decoder's output at the rate given (the source's), as 16-bit samples.
std::vector<int16_t> ReferenceDecode(Codec codec, const std::string& file, uint32_t rate,
                                     const test::TempDir& dir) {
    const auto wav = dir.File("decoded.wav");
    const std::string command = codec == Codec::Vorbis
                                    ? "oggdec -Q -o " + Quote(wav) + " " + Quote(file)
                                    : "opusdec --quiet --rate " + std::to_string(rate) + " " +
                                          Quote(file) + " " + Quote(wav);
    EXPECT_EQ(test::RunCommand(command + " 2>&1").status, 0) << command;
    return test::AsSamples(test::SoxDecode(wav));
}

std::size_t Frames(std::span<const int16_t> samples, uint16_t channels) {
    return samples.size() / channels;
}

TEST(OggWritersInterop, DecodersGiveTheSourcesLengthAndAsCloseAsTheReferenceEncoders) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs vorbis-tools, opus-tools, ffmpeg and sox (scripts/install-deps)";
    }
    // An odd length: the last packet is cut short by the end granule.
    constexpr double kSeconds = 2.3;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const auto samples = test::MusicLike(kSeconds, c.rate, c.channels);
        const std::size_t sourceFrames = Frames(samples, c.channels);
        ASSERT_GT(sourceFrames, 0u);
        const auto wav = dir.File("in.wav");
        WriteWav(wav, samples, c.rate, c.channels);
        const auto ours = dir.File(c.codec == Codec::Vorbis ? "ours.ogg" : "ours.opus");
        ASSERT_EQ(EncodeCase(c, samples, ours), WriterStatus::Ok);

        const auto decoded = ReferenceDecode(c.codec, ours, c.rate, dir);
        EXPECT_EQ(Frames(decoded, c.channels), sourceFrames);
        std::string log;
        const auto ffmpeg = test::AsSamples(test::FfmpegDecode(ours, &log));
        EXPECT_EQ(test::ToolWarnings(log), "");
        if (c.codec == Codec::Vorbis) {
            EXPECT_EQ(Frames(ffmpeg, c.channels), sourceFrames);
        } else {
            // ffmpeg decodes Opus at 48 kHz, as opusdec does without --rate.
            const std::size_t expected48k = (sourceFrames * 48000 + c.rate - 1) / c.rate;
            EXPECT_NEAR(double(Frames(ffmpeg, c.channels)), double(expected48k), 1.0);
            const auto wav48 = dir.File("decoded48.wav");
            ASSERT_EQ(
                test::RunCommand("opusdec --quiet --rate 48000 " + Quote(ours) + " " + Quote(wav48))
                    .status,
                0);
            EXPECT_EQ(Frames(test::AsSamples(test::SoxDecode(wav48)), c.channels),
                      Frames(ffmpeg, c.channels));
        }
        const double ourSnr = test::SnrDb(samples, decoded);
        EXPECT_GE(ourSnr, c.snrFloor);
        if (c.reference.empty()) {
            continue;
        }

        const auto theirs = dir.File(c.codec == Codec::Vorbis ? "theirs.ogg" : "theirs.opus");
        const auto command =
            Replace(Replace(c.reference, "$IN", Quote(wav)), "$OUT", Quote(theirs));
        ASSERT_EQ(test::RunCommand(command + " 2>&1").status, 0) << command;
        const auto reference = ReferenceDecode(c.codec, theirs, c.rate, dir);
        const double theirSnr = test::SnrDb(samples, reference);
        EXPECT_GE(ourSnr, theirSnr - 0.5) << "ours " << ourSnr << " dB, theirs " << theirSnr;
    }
}

// The source channel whose signal the decoded channel c follows most closely.
int NearestChannel(std::span<const int16_t> source, std::span<const int16_t> decoded,
                   uint16_t channels, uint16_t c) {
    int best = -1;
    double bestScore = 0;
    const std::size_t frames = std::min(source.size(), decoded.size()) / channels;
    for (uint16_t k = 0; k < channels; ++k) {
        double dot = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            dot += double(source[i * channels + k]) * decoded[i * channels + c];
        }
        if (best < 0 || dot > bestScore) {
            best = k;
            bestScore = dot;
        }
    }
    return best;
}

// ffmpeg and opusdec hand every channel back in its WAVE place, as they do those of oggenc's and
// opusenc's own files. (oggdec's WAV files of more than two channels are no reference: sox and
// ffmpeg read oggenc's own back with the channels mixed up.)
TEST(OggWritersInterop, EveryChannelDecodesInItsPlace) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs vorbis-tools, opus-tools, ffmpeg and sox (scripts/install-deps)";
    }
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        for (const uint16_t channels :
             {uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6}, uint16_t{7}, uint16_t{8}}) {
            SCOPED_TRACE((codec == Codec::Vorbis ? "Vorbis, " : "Opus, ") +
                         std::to_string(channels) + " channels");
            const test::TempDir dir;
            const auto samples = TonePerChannel(0.5, 48000, channels);
            const Case c{"", codec, 48000, channels, {}, {}, "", 0};
            const auto file = dir.File(codec == Codec::Vorbis ? "out.ogg" : "out.opus");
            ASSERT_EQ(EncodeCase(c, samples, file), WriterStatus::Ok);
            const auto ffmpeg = test::AsSamples(test::FfmpegDecode(file));
            for (uint16_t k = 0; k < channels; ++k) {
                EXPECT_EQ(NearestChannel(samples, ffmpeg, channels, k), k) << "ffmpeg";
            }
            if (codec == Codec::Opus) {
                const auto opusdec = ReferenceDecode(codec, file, 48000, dir);
                for (uint16_t k = 0; k < channels; ++k) {
                    EXPECT_EQ(NearestChannel(samples, opusdec, channels, k), k) << "opusdec";
                }
            }
        }
    }
}

// The run's LIST INFO fields as the tools show the comments: vorbiscomment and opusinfo list
// them, ffprobe names them as ffmpeg does. A Latin-1 value arrives as UTF-8.
TEST(OggWritersInterop, TheFieldsAreCommentsToEveryTool) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs vorbis-tools, opus-tools, ffmpeg and sox (scripts/install-deps)";
    }
    const auto text = [](std::string_view v) { return std::vector<uint8_t>(v.begin(), v.end()); };
    WavMetadata metadata;
    metadata.info = {{FourCC("INAM"), text("Night Train")},
                     {FourCC("IART"), text("The M\xf6"
                                           "bius Band")}, // Latin-1
                     {FourCC("IPRD"), text("Loops")},
                     {FourCC("ICRD"), text("2024-05-01")},
                     {FourCC("ITRK"), text("7")},
                     {FourCC("IGNR"), text("Ambient")},
                     {FourCC("ICMT"), text("take two")},
                     {FourCC("ICOP"), text("(c) 2024 Somebody")},
                     {FourCC("ISFT"), text("our mixer")},
                     {FourCC("ISRC"), text("no comment for this one")}};
    const char* expected[] = {"TITLE=Night Train",
                              "ARTIST=The M\xc3\xb6"
                              "bius Band",
                              "ALBUM=Loops",
                              "DATE=2024-05-01",
                              "TRACKNUMBER=7",
                              "GENRE=Ambient",
                              "COMMENT=take two",
                              "COPYRIGHT=(c) 2024 Somebody",
                              "ENCODER=our mixer"};
    // ffmpeg's names of the same fields (which it matches in any case; TRACKNUMBER it renames).
    const char* probed[] = {"title=Night Train",
                            "artist=The M\xc3\xb6"
                            "bius Band",
                            "album=Loops",
                            "date=2024-05-01",
                            "track=7",
                            "genre=Ambient",
                            "comment=take two",
                            "copyright=(c) 2024 Somebody",
                            "encoder=our mixer"};
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        SCOPED_TRACE(codec == Codec::Vorbis ? "Vorbis" : "Opus");
        const test::TempDir dir;
        const auto file = dir.File(codec == Codec::Vorbis ? "tagged.ogg" : "tagged.opus");
        const Case c{"", codec, 44100, 2, {}, {}, "", 0};
        ASSERT_EQ(EncodeCase(c, test::MusicLike(0.5, 44100, 2), file, metadata), WriterStatus::Ok);
        const std::string listed = test::CommandOutput(
            codec == Codec::Vorbis ? "vorbiscomment -l " + Quote(file) : "opusinfo " + Quote(file));
        std::string ffprobe = test::CommandOutput(
            "ffprobe -v error -show_entries stream_tags:format_tags -of default=nw=1:nk=0 " +
            Quote(file));
        // Each line's name in lower case, its value as it is.
        bool inName = true;
        for (char& ch : ffprobe) {
            inName = ch == '\n' || (inName && ch != '=');
            if (inName) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
        }
        for (const char* line : expected) {
            EXPECT_NE(listed.find(line), std::string::npos) << line << " in\n" << listed;
        }
        for (const char* line : probed) {
            EXPECT_NE(ffprobe.find(line), std::string::npos) << line << " in\n" << ffprobe;
        }
        EXPECT_EQ(listed.find("no comment for this one"), std::string::npos);
    }
}

// The same signal given as 8-, 24- and 32-bit integers and as 32- and 64-bit floats encodes as
// its 16-bit self does: the whole length, the samples at their scale. No audio at all makes a
// file that decodes to nothing.
TEST(OggWritersInterop, EveryPcmDepthAndFloatIsTakenAtItsScale) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs vorbis-tools, opus-tools, ffmpeg and sox (scripts/install-deps)";
    }
    const auto samples = test::MusicLike(1.1, 48000, 2);
    const struct {
        const char* name;
        uint16_t bits;
        uint16_t tag;
        double floor; // dB: 8-bit PCM brings its own noise
    } depths[] = {
        {"8-bit", 8, WAVE_FORMAT_PCM, 10},          {"24-bit", 24, WAVE_FORMAT_PCM, 15},
        {"32-bit", 32, WAVE_FORMAT_PCM, 15},        {"float", 32, WAVE_FORMAT_IEEE_FLOAT, 15},
        {"double", 64, WAVE_FORMAT_IEEE_FLOAT, 15},
    };
    for (const Codec codec : {Codec::Vorbis, Codec::Opus}) {
        for (const auto& d : depths) {
            SCOPED_TRACE(std::string(codec == Codec::Vorbis ? "Vorbis, " : "Opus, ") + d.name);
            std::vector<uint8_t> pcm;
            for (const int16_t v : samples) {
                const double x = v / 32768.0;
                if (d.tag == WAVE_FORMAT_IEEE_FLOAT && d.bits == 32) {
                    const auto b = std::bit_cast<uint32_t>(static_cast<float>(x));
                    for (int i = 0; i < 4; ++i) {
                        pcm.push_back(static_cast<uint8_t>(b >> (8 * i)));
                    }
                } else if (d.tag == WAVE_FORMAT_IEEE_FLOAT) {
                    const auto b = std::bit_cast<uint64_t>(x);
                    for (int i = 0; i < 8; ++i) {
                        pcm.push_back(static_cast<uint8_t>(b >> (8 * i)));
                    }
                } else if (d.bits == 8) {
                    pcm.push_back(static_cast<uint8_t>((v >> 8) + 128));
                } else {
                    // The 16-bit value at the top of the wider sample.
                    const auto wide =
                        static_cast<uint32_t>(static_cast<int32_t>(v) << (d.bits - 16));
                    for (int i = 0; i < d.bits / 8; ++i) {
                        pcm.push_back(static_cast<uint8_t>(wide >> (8 * i)));
                    }
                }
            }
            const test::TempDir dir;
            const auto file = dir.File(codec == Codec::Vorbis ? "out.ogg" : "out.opus");
            std::unique_ptr<LossyWriter> writer;
            if (codec == Codec::Vorbis) {
                writer = std::make_unique<EncVorbis>();
            } else {
                writer = std::make_unique<EncOpus>();
            }
            ASSERT_EQ(Encode(*writer, pcm, MakeSampleRecord(48000, 2, d.bits, d.tag), file),
                      WriterStatus::Ok);
            const auto decoded = test::AsSamples(test::FfmpegDecode(file));
            EXPECT_EQ(decoded.size(), samples.size());
            EXPECT_GE(test::SnrDb(samples, decoded), d.floor);
        }
        // After other encodes, so that libopusenc's state does not come from a fresh heap.
        const test::TempDir emptyDir;
        const auto empty = emptyDir.File(codec == Codec::Vorbis ? "empty.ogg" : "empty.opus");
        const Case c{"", codec, 44100, 1, {}, {}, "", 0};
        ASSERT_EQ(EncodeCase(c, {}, empty), WriterStatus::Ok);
        EXPECT_TRUE(ReferenceDecode(codec, empty, 44100, emptyDir).empty());
        EXPECT_TRUE(test::FfmpegDecode(empty).empty());
    }
}

} // namespace
} // namespace sonabrix
