#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

#include "EncoderTestKit.h"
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
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0)));
        samples.insert(samples.end(), {v, v});
    }
    TempDir dir;
    const std::string path = dir.File("tone.wav");
    const auto statuses = RunWriter(writer, path, Int16Bytes(samples), 44100, 2, 16);
    EXPECT_EQ(statuses, std::vector<int32_t>(statuses.size(), 0));
    EXPECT_EQ(
        CommandOutput("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
                      "-of default=nw=1 '" +
                      path + "'"),
        "sample_rate=22050\nchannels=1\nduration_ts=22050\n");
}

} // namespace
} // namespace sonabrix
