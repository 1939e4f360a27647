// The MP3 writer's refusals and failures: settings LAME cannot take and PCM it cannot encode
// are refused before a file exists; a cancelled run, a full disk and a failed write-back of the
// LAME/Xing frame leave the destination as it was, with nothing beside it.
#include "encoders/mp3/EncMP3.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

#include <sonabrix/AudioFormat.h>

#include "TestSupport.h"
#include "encoders/mp3/Id3v2Tag.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using test::FolderEntries;
using test::TempDir;

// libmp3lame loads and takes the default settings.
bool HaveLame() {
    // Open answers with the reason it failed, so an empty answer means that the library is there
    // and took the settings.
    return LameFileStream().Open({}, 44100, 2).empty();
}

TEST(EncMP3, RefusesWhatLameCannotEncodeBeforeAnyFile) {
    if (!HaveLame()) {
        GTEST_SKIP() << "needs libmp3lame (scripts/install-deps installs it)";
    }
    const struct {
        const char* name;
        Mp3Settings settings;
        int32_t rate;
        int16_t channels;
        int16_t bits;
        const char* says;
    } cases[] = {
        {"CBR off MPEG's rates",
         {.mode = Mp3Mode::Cbr, .kbps = 100},
         44100,
         2,
         16,
         "MP3 CBR bitrate 100 kbit/s is not one of 8, 16, 24"},
        {"ABR too low",
         {.mode = Mp3Mode::Abr, .kbps = 4},
         44100,
         2,
         16,
         "MP3 ABR bitrate 4 kbit/s is not between 8 and 320"},
        {"ABR too high",
         {.mode = Mp3Mode::Abr, .kbps = 321},
         44100,
         2,
         16,
         "MP3 ABR bitrate 321 kbit/s is not between 8 and 320"},
        {"VBR -V10",
         {.mode = Mp3Mode::Vbr, .quality = 10},
         44100,
         2,
         16,
         "MP3 VBR quality 10 is not from 0 to 9"},
        {"VBR below 0",
         {.mode = Mp3Mode::Vbr, .quality = -0.5},
         44100,
         2,
         16,
         "MP3 VBR quality -0.5 is not from 0 to 9"},
        {"VBR NaN",
         {.mode = Mp3Mode::Vbr, .quality = std::numeric_limits<double>::quiet_NaN()},
         44100,
         2,
         16,
         "MP3 VBR quality nan is not from 0 to 9"},
        {"three channels", {}, 44100, 3, 16, "MP3 holds 1 or 2 channels, not 3"},
        {"no channels", {}, 44100, 0, 16, "MP3 holds 1 or 2 channels, not 0"},
        {"12-bit PCM", {}, 44100, 2, 12, "MP3 is encoded from 8, 16, 24 or 32-bit PCM, not 12-bit"},
        {"no rate", {}, 0, 2, 16, "LAME refused 0 Hz"},
    };
    // Each case gets its own folder and writer, so neither a file nor a failure text can carry
    // over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EncMP3 writer;
        writer.Settings(c.settings);
        int32_t chunk = 0;
        EXPECT_EQ(writer.Init(dir.File("out.mp3"), c.rate, c.channels, c.bits, chunk),
                  WriterStatus::NoConversion);
        // The expected text is searched for, not compared whole, because a message may go on after
        // it: the CBR case quotes only the first three rates of the list.
        EXPECT_NE(writer.InitFailure().find(c.says), std::string::npos) << writer.InitFailure();
        EXPECT_EQ(writer.Fault(), OutputFault::None);
        // After a failed Init there is no run, so Encode is refused even for an empty chunk.
        // DeInit still answers Ok, so a caller may end with it whatever Init returned.
        EXPECT_EQ(writer.Encode({}), WriterStatus::Refused);
        EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
    }
}

// Every sample form the writer takes gives the same MP3 as its 16-bit form: the samples reach
// LAME at full scale, the low bits of the wider ones zero here, float at 1.0 as full scale.
TEST(EncMP3, EverySampleFormReachesLameAtFullScale) {
    if (!HaveLame()) {
        GTEST_SKIP() << "needs libmp3lame (scripts/install-deps installs it)";
    }
    constexpr std::size_t kFrames = 20000;
    std::vector<int16_t> samples(kFrames * 2);
    // Samples are interleaved: i / 2 is the frame and i % 2 the channel, so left and right carry
    // different tones and swapped or merged channels would change the MP3. The peak is 256 * 100 =
    // 25600, which stays inside 16 bits.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Whole multiples of 256, so that the 8-bit form holds the same values.
        samples[i] = static_cast<int16_t>(
            256 * std::lround(100 * std::sin(static_cast<double>(i / 2) * (i % 2 ? 0.05 : 0.03))));
    }
    // The sample's bytes in each form, little-endian.
    const auto bytesOf = [](int16_t s, int16_t bits, bool isFloat) {
        // The vector starts out zeroed. The 24-bit and 32-bit integer forms rely on this for their
        // low bytes, since only the top two are written below.
        std::vector<uint8_t> b(static_cast<std::size_t>(bits / 8));
        // Dividing by 32768 maps -32768 to -1.0 and is exact for any 16-bit value in a float, so
        // scaling back loses nothing.
        if (isFloat && bits == 32) {
            WriteLE32(b, 0, std::bit_cast<uint32_t>(static_cast<float>(s) / 32768.0f));
        } else if (isFloat) {
            // The double goes out as two 32-bit halves, the low half first, which together make
            // one little-endian 64-bit value.
            const auto v = std::bit_cast<uint64_t>(static_cast<double>(s) / 32768.0);
            WriteLE32(b, 0, static_cast<uint32_t>(v));
            WriteLE32(b, 4, static_cast<uint32_t>(v >> 32));
        } else if (bits == 8) {
            // 8-bit PCM is unsigned with silence at 128, so the high byte has its sign bit
            // flipped. 25600 is 0x6400 and becomes 0xE4; -25600 is 0x9C00 and becomes 0x1C.
            b[0] = static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) ^ 0x80);
        } else {
            // The 16 bits go into the two most significant bytes: offset 0 for 16-bit, 1 for
            // 24-bit and 2 for 32-bit samples. Written at the start instead, the wider forms would
            // be far too quiet.
            WriteLE16(b, b.size() - 2, static_cast<uint16_t>(s));
        }
        return b;
    };
    // Runs one complete encode of the shared samples in the given form and returns the bytes of
    // the finished file. The settings are the writer's defaults, so the form is the only thing
    // that differs between calls.
    const auto encode = [&](int16_t bits, bool isFloat) {
        std::vector<uint8_t> pcm;
        for (const int16_t s : samples) {
            const auto b = bytesOf(s, bits, isFloat);
            pcm.insert(pcm.end(), b.begin(), b.end());
        }
        TempDir dir;
        EncMP3 writer;
        int32_t chunk = 0;
        const auto format =
            AudioFormat::Samples(44100, 2, static_cast<uint16_t>(bits),
                                 isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
        EXPECT_EQ(writer.Init(dir.File("out.mp3"), format, chunk), WriterStatus::Ok);
        const auto step = static_cast<std::size_t>(chunk);
        // Init sets the chunk size in bytes, so it differs with the sample width. The last part is
        // cut to what remains, because a span may not reach past the end of the data.
        for (std::size_t at = 0; at < pcm.size(); at += step) {
            const auto part = std::span(pcm).subspan(at, std::min(step, pcm.size() - at));
            EXPECT_EQ(writer.Encode(part), WriterStatus::Ok);
        }
        // DeInit has to come before the file is read: it flushes the last frames and completes the
        // file. The read then happens before dir goes out of scope and takes the folder with it.
        EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
        return test::ReadFile(dir.File("out.mp3"));
    };
    const auto reference = encode(16, false);
    // Without this floor, an encoder that wrote nothing would make the comparisons below pass,
    // since empty files are equal.
    ASSERT_GT(reference.size(), 1000u);
    const struct {
        const char* name;
        int16_t bits;
        bool isFloat;
    } forms[] = {
        {"8-bit", 8, false},        {"24-bit", 24, false},      {"32-bit", 32, false},
        {"32-bit float", 32, true}, {"64-bit float", 64, true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(encode(f.bits, f.isFloat) == reference);
    }
}

// A run that does not end complete keeps the old destination and leaves nothing beside it.
TEST(EncMP3, AnUnfinishedRunKeepsTheDestination) {
    if (!HaveLame()) {
        GTEST_SKIP() << "needs libmp3lame (scripts/install-deps installs it)";
    }
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // One second of 16-bit stereo: 44100 frames of 4 bytes. At a constant 320 kbit/s that makes
    // about 40000 bytes of MP3 whatever the samples are, so the 3000-byte disk fills while
    // encoding is still going on.
    const std::vector<uint8_t> pcm(4 * 44100, 0x11);
    const struct {
        const char* name;
        std::optional<int64_t> fileCapacity; // of the disk the file goes on
        bool cancel;
        OutputFault fault;
    } cases[] = {
        {"cancelled", std::nullopt, true, OutputFault::None},
        {"disk full while encoding", 3000, false, OutputFault::NoSpace},
        {"disk full at the last frames", 0, false, OutputFault::NoSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto out = dir.File("out.mp3");
        test::WriteFile(out, old);
        test::FaultyFileSystem fs;
        // A capacity of 0 is a marker here, not a limit: the disk stays unlimited during encoding
        // and is capped after the loop. An empty optional compares unequal to 0, so the cancelled
        // row copies its own lack of a limit.
        if (c.fileCapacity != 0) {
            fs.fileCapacity = c.fileCapacity;
        }
        // The old file is written before the faulty file system is in place, so its limit and its
        // counts concern the writer alone. The writer is declared after the scope and so is
        // destroyed before the real file system returns.
        platform::ScopedFileSystem scope(fs);
        EncMP3 writer;
        writer.Settings({.mode = Mp3Mode::Cbr, .kbps = 320});
        int32_t chunk = 0;
        ASSERT_EQ(writer.Init(out, 44100, 2, 16, chunk), WriterStatus::Ok);
        const std::size_t step = static_cast<std::size_t>(chunk);
        WriterStatus status = WriterStatus::Ok;
        // Feeds whole chunks only and stops at the first failure, so that status keeps the result
        // of the call that failed.
        for (std::size_t at = 0; at + step <= pcm.size() && status == WriterStatus::Ok;
             at += step) {
            status = writer.Encode(std::span(pcm).subspan(at, step));
        }
        if (c.fileCapacity == 0) {
            // Everything encoded fits; only the flush finds the disk full.
            fs.fileCapacity = static_cast<int64_t>(writer.BytesProcessed());
        } else if (c.fileCapacity) {
            EXPECT_EQ(status, WriterStatus::WriteFailed);
        }
        if (c.cancel) {
            EXPECT_EQ(status, WriterStatus::Ok);
            writer.Discard();
        } else {
            // DeInit reports the failure in both disk cases: when an earlier Encode already hit
            // it, and when its own flush is the first to do so. It must not answer Ok because the
            // flush had nothing left to do.
            EXPECT_EQ(writer.DeInit(), WriterStatus::WriteFailed);
            EXPECT_EQ(writer.Fault(), c.fault);
        }
        EXPECT_EQ(test::ReadFile(out), old);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out.mp3"});
        // The writer is still alive here, so the handles must have been closed by Discard or
        // DeInit and not left to its destructor.
        EXPECT_EQ(fs.opens, fs.closes);
    }
}

TEST(EncMP3, ChunksPastInitsSizeAndCallsOutsideARunAreRefused) {
    if (!HaveLame()) {
        GTEST_SKIP() << "needs libmp3lame (scripts/install-deps installs it)";
    }
    TempDir dir;
    EncMP3 writer;
    EXPECT_EQ(writer.Encode(std::vector<uint8_t>(4)), WriterStatus::Refused);
    int32_t chunk = 0;
    ASSERT_EQ(writer.Init(dir.File("out.mp3"), 48000, 1, 16, chunk), WriterStatus::Ok);
    // The chunk size is in bytes: one mono 16-bit frame takes 2, hence the factor.
    EXPECT_EQ(chunk, EncMP3::kChunkFrames * 2);
    // One byte too many is turned down without ending the run, as the next Encode and the DeInit
    // still succeed.
    EXPECT_EQ(writer.Encode(std::vector<uint8_t>(static_cast<std::size_t>(chunk) + 1)),
              WriterStatus::ChunkTooLarge);
    // Half a frame waits; the run still completes.
    EXPECT_EQ(writer.Encode(std::vector<uint8_t>(3)), WriterStatus::Ok);
    EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out.mp3"});
    // DeInit ended the run, so the writer is back to refusing data as it did before Init.
    EXPECT_EQ(writer.Encode(std::vector<uint8_t>(4)), WriterStatus::Refused);
}

// The run's container settings as LAME's: the mode given, else CBR for a bitrate alone, else
// VBR; what MP3 cannot do is said.
TEST(Mp3Settings, FromTheRunsContainerSettings) {
    // The cases give quality, bitrate and mode in that order, with {} for not given. Bitrates come
    // in as bit/s and leave as kbit/s, so 192000 becomes 192. With VBR the bitrate is a ceiling
    // and goes to maxKbps, not kbps.
    const struct {
        const char* name;
        std::optional<double> quality;
        std::optional<int64_t> bitrate;
        std::optional<BitrateMode> mode;
        Mp3Settings expected;
        const char* problem;
    } cases[] = {
        {"nothing: lame -V4", {}, {}, {}, {}, ""},
        {"a quality", 2.5, {}, {}, {.mode = Mp3Mode::Vbr, .quality = 2.5}, ""},
        {"a bitrate alone: CBR", {}, 192000, {}, {.mode = Mp3Mode::Cbr, .kbps = 192}, ""},
        {"ABR", {}, 150000, BitrateMode::ABR, {.mode = Mp3Mode::Abr, .kbps = 150}, ""},
        {"CBR without a bitrate: 128",
         {},
         {},
         BitrateMode::CBR,
         {.mode = Mp3Mode::Cbr, .kbps = 128},
         ""},
        {"VBR under a ceiling: lame -V0 -B 256",
         0.0,
         256000,
         BitrateMode::VBR,
         {.mode = Mp3Mode::Vbr, .quality = 0, .maxKbps = 256},
         ""},
        {"a bitrate of no whole kbit/s",
         {},
         128500,
         {},
         {.mode = Mp3Mode::Cbr},
         "MP3 bitrate 128500 bit/s is not a whole number of kbit/s up to 320"},
        {"CBR off MPEG's rates",
         {},
         100000,
         {},
         {.mode = Mp3Mode::Cbr, .kbps = 100},
         "MP3 CBR bitrate 100 kbit/s is not one of"},
        {"Vorbis's -1",
         -1.0,
         {},
         {},
         {.mode = Mp3Mode::Vbr, .quality = -1},
         "MP3 VBR quality -1 is not from 0 to 9"},
        {"a ceiling off MPEG's rates",
         {},
         250000,
         BitrateMode::VBR,
         {.mode = Mp3Mode::Vbr, .maxKbps = 250},
         "MP3 VBR ceiling 250 kbit/s is not one of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContainerSettings given;
        given.vbrQuality = c.quality;
        given.bitrate = c.bitrate;
        given.bitrateMode = c.mode;
        std::string problem;
        // Settings come back even when there is a problem, and they keep the value that was turned
        // down, such as 100 kbit/s. Only 128500 bit/s leaves kbps at its default, since it has no
        // whole number of kbit/s to keep.
        EXPECT_EQ(Mp3SettingsFrom(given, problem), c.expected);
        EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
        // Any text starts with an empty string, so the line above cannot catch a problem reported
        // for a good case; this one does.
        EXPECT_EQ(problem.empty(), std::string(c.problem).empty());
    }
}

// Settings a run cannot have fail its Init with their reason, before any file.
TEST(EncMP3, ARunsBadSettingsFailItsInit) {
    // There is no skip for a missing LAME here, so the settings have to be turned down before the
    // library is needed.
    TempDir dir;
    EncMP3 writer;
    WriterRun run;
    run.settings.bitrate = 100000;
    // Prepare gives no verdict of its own to check: bad settings are remembered and come out as
    // the failure of the Init that follows.
    writer.Prepare(run);
    int32_t chunk = 0;
    EXPECT_EQ(writer.Init(dir.File("out.mp3"), 44100, 2, 16, chunk), WriterStatus::NoConversion);
    EXPECT_EQ(writer.InitFailure().rfind("MP3 CBR bitrate 100 kbit/s", 0), 0u)
        << writer.InitFailure();
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
}

// The tag's bytes where tools disagree most: sizes past 127 are syncsafe, a text that is not
// UTF-8 goes out as Latin-1, and of two fields for one frame the first wins.
TEST(Id3v2Tag, SizesEncodingsAndFieldOrder) {
    const auto bytes = [](const std::string& s) {
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    // IPRT stands before ITRK here and both map to TRCK, yet ITRK's "1" is the one kept. The
    // winner and the order of the frames therefore follow the mapping's own order, not that of
    // this list. IKEY has no frame and is dropped.
    const std::vector<InfoEntry> info = {
        {FourCC("IPRT"), bytes("2")},
        {FourCC("ITRK"), bytes("1")},
        {FourCC("INAM"), bytes(std::string(200, 'a'))},
        {FourCC("IART"), bytes("Ren\xe9")},
        {FourCC("IKEY"), bytes("no frame")},
    };
    const auto texts = Id3TextsFromInfo(info);
    ASSERT_EQ(texts, (std::vector<Id3Text>{
                         {"TIT2", std::string(200, 'a')}, {"TPE1", "Ren\xe9"}, {"TRCK", "1"}}));
    const auto tag = Id3v2Tag(texts, {});
    ASSERT_GE(tag.size(), 10u);
    EXPECT_EQ(std::string(tag.begin(), tag.begin() + 5), std::string("ID3\x04\x00", 5));
    // Joins four bytes of seven bits each. The three frames take 211 + 15 + 12 = 238 bytes,
    // already past 127: 1 * 128 + 110. The size leaves out the tag's own 10-byte header.
    const std::size_t size = (std::size_t{tag[6]} << 21) | (std::size_t{tag[7]} << 14) |
                             (std::size_t{tag[8]} << 7) | tag[9];
    EXPECT_EQ(size, tag.size() - 10);
    // TIT2: 201 bytes of body, 0x01 0x49 in seven-bit bytes; UTF-8.
    EXPECT_EQ(std::vector<uint8_t>(tag.begin() + 10, tag.begin() + 21),
              (std::vector<uint8_t>{'T', 'I', 'T', '2', 0, 0, 1, 0x49, 0, 0, 3}));
    // The second frame starts at 221, after the tag header, the header of TIT2 and its 201-byte
    // body. Its own body is 5 bytes: encoding byte 0 for Latin-1 and four characters, as a lone
    // 0xE9 at the end is not valid UTF-8.
    const std::size_t artist = 10 + 10 + 201;
    EXPECT_EQ(std::vector<uint8_t>(tag.begin() + static_cast<std::ptrdiff_t>(artist),
                                   tag.begin() + static_cast<std::ptrdiff_t>(artist) + 11),
              (std::vector<uint8_t>{'T', 'P', 'E', '1', 0, 0, 0, 5, 0, 0, 0}));
    // With neither texts nor anything else to hold, the result is no bytes at all, not a bare
    // 10-byte header.
    EXPECT_TRUE(Id3v2Tag({}, {}).empty());
}

} // namespace
} // namespace sonabrix
