// A stream as the control's source: read once by the run, as the same file by its name is.
#include <gtest/gtest.h>
#include <memory>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "PipedBytes.h"
#include "TestSupport.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::PipedBytes;

TEST(StreamSource, ARunReadsTheStreamOnceAsTheFileByItsName) {
    test::TempDir dir;
    const auto source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(8000, 2, 16, 2));
    const auto bytes = test::ReadFile(source);

    cSonabrix named;
    test::RecordingSink namedSink;
    named.Advise(namedSink);
    named.Init();
    named.SetFormat("IMA ADPCM", "8.000 kHz, 4 Bit, Stereo");
    named.SourceFile(source);
    named.Destination(dir.File("named.wav"));
    named.ConvertX();
    ASSERT_EQ(namedSink.Endings(), std::vector<std::string>{"Done"});

    cSonabrix control;
    test::RecordingSink sink;
    control.Advise(sink);
    control.Init();
    ASSERT_EQ(control.OpenStream(std::make_shared<PipedBytes>(bytes, 999)), 0);
    EXPECT_EQ(control.SourceFormat(), named.SourceFormat());
    EXPECT_EQ(control.SourceFrames(), 16000);
    EXPECT_EQ(control.Info_Duration(), 2000);
    EXPECT_EQ(control.Info_NameTag(), named.Info_NameTag());
    control.SetFormat("IMA ADPCM", "8.000 kHz, 4 Bit, Stereo");
    control.Destination(dir.File("piped.wav"));
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
    EXPECT_GT(sink.ProgressCount(), 1);
    EXPECT_EQ(test::ReadFile(dir.File("piped.wav")), test::ReadFile(dir.File("named.wav")));

    // Read once: a second run has no source, and writes nothing.
    sink.events.clear();
    control.Destination(dir.File("again.wav"));
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Error 1 Empty source file"});
    EXPECT_FALSE(std::filesystem::exists(dir.File("again.wav")));

    // A stream let go of before the run is none either; a file named again is read.
    ASSERT_EQ(control.OpenStream(std::make_shared<PipedBytes>(bytes, 999)), 0);
    control.CloseFile();
    sink.events.clear();
    control.ConvertX();
    EXPECT_EQ(sink.errorKinds.back(), ErrorKind::CantOpenSource);
    control.SourceFile(source);
    sink.events.clear();
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
}

// A stream whose read fails during the run (as a signal makes it fail) ends the run as a
// cancel: no Done for what was not read.
TEST(StreamSource, AReadThatFailsEndsTheRunAsACancel) {
    test::TempDir dir;
    const auto bytes = test::PcmWav(8000, 1, 16, 4);
    cSonabrix control;
    test::RecordingSink sink;
    control.Advise(sink);
    control.Init();
    ASSERT_EQ(control.OpenStream(std::make_shared<PipedBytes>(bytes, 4096, 30000)), 0);
    control.Destination(dir.File("out.wav"));
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Aborted"});
    EXPECT_TRUE(test::HeaderAgreesWithLength(dir.File("out.wav")));
}

// Where only a file serves the control says so and raises nothing; no WAV form is an error.
TEST(StreamSource, WhatOnlyAFileServesIsSaidWithoutAnError) {
    auto wav = test::PcmWav(8000, 1, 16, 1);
    const auto list = test::ChunkBytes({"LIST", {'I', 'N', 'F', 'O'}, std::nullopt, true});
    wav.insert(wav.end(), list.begin(), list.end());
    WriteLE32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    cSonabrix control;
    test::RecordingSink sink;
    control.Advise(sink);
    control.Init();
    sink.events.clear();
    EXPECT_EQ(control.OpenStream(std::make_shared<PipedBytes>(wav, 512)),
              cSonabrix::kStreamNeedsFile);
    EXPECT_EQ(sink.events, std::vector<std::string>{});
    EXPECT_EQ(control.OpenStream(std::make_shared<PipedBytes>(std::vector<uint8_t>(64, 'x'), 8)),
              2);
    EXPECT_EQ(sink.errorKinds, std::vector<ErrorKind>{ErrorKind::FormatNotSupported});
}

} // namespace
} // namespace sonabrix
