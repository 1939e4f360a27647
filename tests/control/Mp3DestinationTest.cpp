// A run whose destination is named .mp3 writes an MP3 file through the container's row: the
// source's LIST INFO fields in its ID3v2 tag, every frame of the source after a gapless decode,
// Done at the end; a setting MP3 cannot take fails the run before any file; a cancelled run
// keeps the old destination.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sonabrix/ContainerSettings.h>
#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"
#include "platform/Bytes.h"
#include "sources/mp3/DecMP3.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 1.5;

// A stereo 16-bit WAV file with a title and an artist in its LIST INFO chunk.
std::vector<uint8_t> TaggedWav() {
    std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"INAM", "A Title"},
                                   std::pair<std::string, std::string>{"IART", "An Artist"}}) {
        const auto field =
            test::ChunkBytes(test::Chunk{id, {text.begin(), text.end()}, std::nullopt, true});
        info.insert(info.end(), field.begin(), field.end());
    }
    std::vector<int16_t> samples(static_cast<std::size_t>(kSeconds * kRate) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>((i * 7919) % 16384) - 8192;
    }
    return test::BuildRiff({test::PcmFmtChunk(kRate, 2, 16),
                            test::Chunk{"LIST", info, std::nullopt, true},
                            test::Chunk{"data", test::Int16Bytes(samples), std::nullopt, true}});
}

// A control set to convert in.wav, a tagged file, to out.mp3 in a folder of its own.
class Mp3Destination : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(dir.File("in.wav"), TaggedWav());
        control.Advise(sink);
        ASSERT_EQ(control.Init(), 0);
        control.SourceFile(dir.File("in.wav"));
        control.Destination(dir.File("out.mp3"));
    }

    TempDir dir;
    cSonabrix control;
    RecordingSink sink;
};

TEST_F(Mp3Destination, ARunWritesTheMp3FileWithTheSourcesTags) {
    ASSERT_EQ(control.ConvertX(), 0) << ::testing::PrintToString(sink.events);
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
    EXPECT_EQ(sink.events.end()[-2], "Progress 100");
    DecMP3 mp3;
    ASSERT_EQ(mp3.OpenSource(dir.File("out.mp3")), SourceStatus::Ok);
    EXPECT_EQ(mp3.Frames(), static_cast<int64_t>(kSeconds * kRate));
    EXPECT_EQ(mp3.samplerate(), 44100);
    const auto& info = mp3.Metadata().info;
    const auto text = [&](const char(&id)[5]) {
        for (const auto& e : info) {
            if (e.id == FourCC(id)) {
                return std::string(e.value.begin(), e.value.end());
            }
        }
        return std::string();
    };
    EXPECT_EQ(text("INAM"), "A Title");
    EXPECT_EQ(text("IART"), "An Artist");
}

TEST_F(Mp3Destination, ASettingMp3CannotTakeFailsTheRunBeforeAnyFile) {
    ContainerSettings settings;
    settings.bitrate = 100000;
    control.WriterSettings(settings);
    EXPECT_NE(control.ConvertX(), 0);
    ASSERT_EQ(sink.Endings().size(), 1u);
    EXPECT_TRUE(sink.Endings()[0].starts_with("Error 6 Can't init formats conversion"))
        << sink.Endings()[0];
    EXPECT_NE(sink.Endings()[0].find("MP3 CBR bitrate 100 kbit/s"), std::string::npos)
        << sink.Endings()[0];
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"in.wav"});
}

TEST_F(Mp3Destination, ACancelledRunKeepsTheOldFile) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    test::WriteFile(dir.File("out.mp3"), old);
    sink.onProgress = [&](int32_t) { control.Cancel(); };
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Aborted"});
    EXPECT_EQ(test::ReadFile(dir.File("out.mp3")), old);
    EXPECT_EQ(test::FolderEntries(dir.path()), (std::vector<std::string>{"in.wav", "out.mp3"}));
}

} // namespace
} // namespace sonabrix
