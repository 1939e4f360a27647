/*
 * Has independent programs read what the writer produces, so that the header is judged by more
 * than this project's own idea of it. Each test runs a writer to its end, puts a file on the disk
 * and compares the text or raw audio that ffprobe, ffmpeg, sox, soxi or sndfile-info gives back.
 * The five-gibibyte case keeps its output in memory and hands over just the start of it. The
 * command-line tools must be installed.
 */
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

#include "EncoderTestKit.h"
#include "SparseFileSystem.h"
#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "codecs/BuiltInDrivers.h"
#include "encoders/EncWAV.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using namespace test;

TEST(EncWAVInterop, FfprobeReadsAFileResampledThroughThePcmConverter) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    EncWAV writer;
    Catalogue catalogue;
    ASSERT_EQ(writer.SetFormatACM(catalogue, "PCM", "22.050 kHz, 8 Bit, Mono"), 0);
    // One second of a 440 Hz tone at 44100 Hz, stereo, 16 bits.
    std::vector<int16_t> samples;
    // Each value goes in twice, once for the left and once for the right channel. The peak of
    // 12000 stays well inside 16 bits.
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0)));
        samples.insert(samples.end(), {v, v});
    }
    TempDir dir;
    const std::string path = dir.File("tone.wav");
    const auto statuses = RunWriter(writer, path, Int16Bytes(samples), 44100, 2, 16);
    EXPECT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
    // The duration is counted in samples of the output: one second at 22050 Hz is 22050, half the
    // frames that went in.
    EXPECT_EQ(
        CommandOutput("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
                      "-of default=nw=1 '" +
                      path + "'"),
        "sample_rate=22050\nchannels=1\nduration_ts=22050\n");
}

TEST(EncWAVInterop, PeersReadAPlainFileWithTheReservedChunkSampleForSample) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    TempDir dir;
    const std::string path = dir.File("out.wav");
    // At 4 bytes a frame this is 6000 frames, the count looked for in the sndfile-info text below.
    const auto pcm = NoiseBytes(4 * 6000);
    EncWAV writer;
    const auto statuses = RunWriter(writer, path, pcm, 44100, 2, 16);
    EXPECT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
    // Raw 16-bit output has no header of its own, so it can be compared byte for byte with the
    // source.
    CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le '" + dir.File("ffmpeg.raw") + "'");
    EXPECT_EQ(ReadFile(dir.File("ffmpeg.raw")), pcm);
    CommandOutput("sox '" + path + "' -t raw '" + dir.File("sox.raw") + "'");
    EXPECT_EQ(ReadFile(dir.File("sox.raw")), pcm);
    const std::string info = CommandOutput("sndfile-info '" + path + "'");
    // The reader lists the reserved chunk and goes on past it. Its 28 bytes are the room a ds64
    // chunk needs: three 64-bit fields and a 32-bit table length.
    EXPECT_NE(info.find("JUNK : 28\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : 6000\n"), std::string::npos) << info;
}

TEST(EncWAVInterop, PeersReadTheRf64HeaderOfAFiveGibibyteFile) {
    constexpr uint64_t kData = uint64_t{5} << 30;
    // Kept outside the block, so that the in-memory file system is out of force before the real
    // file is written.
    std::vector<uint8_t> head;
    {
        ScopedDriverSet set({ExpanderDriver(1)});
        SparseFileSystem fs;
        platform::ScopedFileSystem scope(fs);
        EncWAV writer;
        writer.SetFormat(Pcm(44100, 2, 16), "44.1 kHz 16 Bit Stereo", "PCM");
        int32_t chunk = 0;
        ASSERT_EQ(writer.Init("big.wav", 44100, 2, 16, chunk), WriterStatus::Ok);
        const std::vector<uint8_t> block(EncWAV::InputBlockSize);
        // The count is unsigned, so kData has to be a multiple of the block size; otherwise the
        // last subtraction would wrap around and the loop would go on.
        for (uint64_t left = kData; left > 0; left -= block.size()) {
            ASSERT_EQ(writer.Encode(block), WriterStatus::Ok);
        }
        // The 64-bit sizes are known only at the end, so the head is read after DeInit.
        ASSERT_EQ(writer.DeInit(), WriterStatus::Ok);
        head = fs.Head("big.wav");
    }
    // The header and the first data bytes: the peers take the length from the ds64 chunk.
    TempDir dir;
    const std::string path = dir.File("head.wav");
    WriteFile(path, head);
    // 5368709120 bytes at 4 a frame make 1342177280 frames.
    const std::string frames = std::to_string(kData / 4);
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=sample_rate,channels,"
                            "duration_ts -of default=nw=1 '" +
                            path + "'"),
              "sample_rate=44100\nchannels=2\nduration_ts=" + frames + "\n");
    EXPECT_EQ(CommandOutput("soxi -s '" + path + "'"), frames + "\n");
    const std::string info = CommandOutput("sndfile-info '" + path + "'");
    EXPECT_NE(info.find("Data size : " + std::to_string(kData) + "\n"), std::string::npos) << info;
    // The spacing before the colon differs from that of the Frames line sought in the plain file's
    // report, so the two strings are not interchangeable.
    EXPECT_NE(info.find("Frames    : " + frames + "\n"), std::string::npos) << info;
}

} // namespace
} // namespace sonabrix
