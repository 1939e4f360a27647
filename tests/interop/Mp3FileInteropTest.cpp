// MP3 files that lame and ffmpeg write, read by our MP3 source and by mpg123 (`mpg123 -w`, the
// reference decoder): the same samples and the same frame count, one line a case. Files with a
// true LAME header decode to the frame count of the WAV they were made of: lame's round trip
// keeps it.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "InteropKit.h"
#include "SourceReads.h"
#include "TestSupport.h"
#include "platform/acm/WaveFormat.h"
#include "sources/mp3/DecMP3.h"

namespace sonabrix {
namespace {

struct Case {
    const char* name;
    int rate;
    int channels;
    // The encoder's command, of $IN (the WAV) and $OUT (the MP3).
    std::string encode;
    // Frames the decode holds beyond the WAV's: 0 where a LAME header states the encoder's
    // delay and padding truly.
    int64_t extraFrames = 0;
};

const Case kCases[] = {
    {"lame CBR 128k stereo 44.1k", 44100, 2, "lame --quiet -b 128 --resample 44.1 $IN $OUT"},
    {"lame CBR 320k stereo 48k", 48000, 2, "lame --quiet -b 320 --resample 48 $IN $OUT"},
    {"lame CBR 64k mono 32k", 32000, 1, "lame --quiet -b 64 --resample 32 $IN $OUT"},
    {"lame ABR 96k stereo 22.05k (MPEG-2)", 22050, 2,
     "lame --quiet --abr 96 --resample 22.05 $IN $OUT"},
    {"lame ABR 48k mono 24k (MPEG-2)", 24000, 1, "lame --quiet --abr 48 --resample 24 $IN $OUT"},
    {"lame VBR -V0 stereo 44.1k", 44100, 2, "lame --quiet -V0 --resample 44.1 $IN $OUT"},
    {"lame VBR -V6 mono 16k (MPEG-2)", 16000, 1, "lame --quiet -V6 --resample 16 $IN $OUT"},
    // A frame of 144 bytes has no room for a LAME header: the delay and padding stay.
    {"lame CBR 16k mono 8k (MPEG-2.5), no room for its header", 8000, 1,
     "lame --quiet -b 16 --resample 8 $IN $OUT", 1184},
    {"lame VBR -V4 stereo 11.025k (MPEG-2.5)", 11025, 2,
     "lame --quiet -V4 --resample 11.025 $IN $OUT"},
    {"lame CBR 32k mono 12k (MPEG-2.5)", 12000, 1, "lame --quiet -b 32 --resample 12 $IN $OUT"},
    {"lame without its header: every frame decoded", 44100, 2, "lame --quiet -t -b 128 $IN $OUT",
     2250},
    {"ffmpeg CBR 192k stereo 44.1k", 44100, 2,
     "ffmpeg -nostdin -v error -i $IN -c:a libmp3lame -b:a 192k $OUT"},
    {"ffmpeg VBR -q:a 2 stereo 48k", 48000, 2,
     "ffmpeg -nostdin -v error -i $IN -c:a libmp3lame -q:a 2 $OUT"},
    // ffmpeg's header of an ABR stream states 20 samples of padding too few; mpg123 keeps them.
    {"ffmpeg ABR 64k mono 22.05k", 22050, 1,
     "ffmpeg -nostdin -v error -i $IN -c:a libmp3lame -abr 1 -b:a 64k $OUT", 20},
    {"ffmpeg CBR 24k mono 8k", 8000, 1,
     "ffmpeg -nostdin -v error -i $IN -c:a libmp3lame -b:a 24k $OUT"},
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

bool HaveTools() {
    return test::RunCommand("command -v lame && command -v mpg123 && command -v ffmpeg").status ==
           0;
}

std::vector<uint8_t> OurMp3Decode(const std::string& path) {
    DecMP3 source;
    if (source.OpenSource(path) != SourceStatus::Ok) {
        return {};
    }
    return test::ReadToEnd(source);
}

TEST(Mp3FileInterop, OurDecodeIsMpg123sAndKeepsTheFrameCount) {
    if (!HaveTools()) {
        GTEST_SKIP() << "needs lame, mpg123 and ffmpeg (scripts/install-deps installs them)";
    }
    // An odd length, so that the encoder's padding is not a whole number of frames.
    constexpr double kSeconds = 2.3;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const auto wav = dir.File("in.wav");
        const auto mp3 = dir.File("out.mp3");
        const auto reference = dir.File("mpg123.wav");
        ASSERT_EQ(test::RunCommand("sox -R -D -n -r " + std::to_string(c.rate) + " -c " +
                                   std::to_string(c.channels) + " -b 16 '" + wav + "' synth " +
                                   std::to_string(kSeconds) + " sine 200-6000 pinknoise gain -8")
                      .status,
                  0);
        const auto command =
            Replace(Replace(c.encode, "$IN", "'" + wav + "'"), "$OUT", "'" + mp3 + "'");
        ASSERT_EQ(test::RunCommand(command).status, 0) << command;
        ASSERT_EQ(test::RunCommand("mpg123 -q -w '" + reference + "' '" + mp3 + "'").status, 0);
        const auto theirs = test::SoxDecode(reference);
        const auto ours = OurMp3Decode(mp3);
        const std::size_t frameBytes = static_cast<std::size_t>(c.channels) * 2;
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs) << "our decode differs from mpg123's";
        DecMP3 source;
        ASSERT_EQ(source.OpenSource(mp3), SourceStatus::Ok);
        EXPECT_EQ(source.samplerate(), c.rate);
        EXPECT_EQ(source.channels(), c.channels);
        EXPECT_EQ(source.Frames(), static_cast<int64_t>(theirs.size() / frameBytes));
        const auto sourceFrames = static_cast<int64_t>(std::llround(kSeconds * c.rate));
        EXPECT_EQ(static_cast<int64_t>(ours.size() / frameBytes), sourceFrames + c.extraFrames);
    }
}

} // namespace
} // namespace sonabrix
