#include <algorithm>
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

// The frames of every fixture a source opens: counted from the data of sample formats, else
// the fact chunk's count where it ends in the last block, as the manifest has them.
TEST(SourceFacts, FramesAndTheRecordOfEveryFixture) {
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept") {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        cSonabrix control;
        control.Init();
        ASSERT_EQ(control.OpenFile(test::Fixture(row["file"])), 0);
        const auto record = control.SourceFormat();
        ASSERT_GE(record.size(), 18u);
        EXPECT_EQ(ReadLE16(record, 2), row.Int("channels"));
        EXPECT_EQ(ReadLE32(record, 4), row.Int("sample_rate"));
        const auto tag = row.Int("wFormatTag");
        const bool samples = tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
        // libsndfile's stereo IMA ADPCM files count half their frames in fact: the blocks
        // tell them, as soxi counts them.
        const bool halfCount = row["file"] == "ima_sndfile_stereo_11025.wav";
        const int64_t expected = samples                   ? row.Int("frames")
                                 : halfCount               ? row.Int("frames_soxi")
                                 : row.Has("fact_samples") ? row.Int("fact_samples")
                                                           : -1;
        EXPECT_EQ(control.SourceFrames(), expected);
        ++checked;
    }
    EXPECT_GT(checked, 40);

    cSonabrix none;
    none.Init();
    EXPECT_THROW(none.SourceFrames(), AutomationError);
    EXPECT_THROW(none.SourceFormat(), AutomationError);
}

// An extensible source is of its subformat's tag, under which the catalogue lists extensible
// formats.
TEST(SourceFacts, AnExtensibleSourceIsOfItsSubformatsTag) {
    const struct {
        const char* fixture;
        int32_t number;
        const char* name;
    } cases[] = {
        {"ext_s24_6ch_22050.wav", 1, "PCM"},
        {"ext_f32_stereo_44100.wav", 3, "IEEE Float"},
        {"pcm_s16_mono_8000.wav", 1, "PCM"},
        {"ima_sox_mono_8000.wav", 0x11, "IMA ADPCM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        cSonabrix control;
        control.Init();
        ASSERT_EQ(control.OpenFile(test::Fixture(c.fixture)), 0);
        EXPECT_EQ(control.Info_TagNumber(), c.number);
        EXPECT_EQ(control.Info_NameTag(), c.name);
    }
}

// The listed formats are those the catalogue queries report, each under its tag, with the
// record a choice by its names takes.
TEST(ListedFormats, WhatTheQueriesReportWithTheRecordsTheNamesChoose) {
    cSonabrix control;
    RecordingSink sink;
    control.Advise(sink);
    control.Init();
    const auto listed = control.ListedFormats();
    control.GetTags(0, 0, 0, 0, ACM_ALL);
    std::vector<std::string> tags;
    for (const auto& e : sink.events) {
        tags.push_back(e.substr(std::string("TagCodecs ").size()));
    }
    ASSERT_FALSE(tags.empty());
    std::vector<std::string> listedTags;
    for (const auto& f : listed) {
        if (listedTags.empty() || listedTags.back() != f.tagName) {
            listedTags.push_back(f.tagName);
        }
    }
    EXPECT_EQ(listedTags, tags);
    for (const auto& tag : tags) {
        SCOPED_TRACE(tag);
        sink.events.clear();
        control.GetFormatsByTag(tag);
        std::vector<std::string> names;
        for (const auto& f : listed) {
            if (f.tagName == tag) {
                names.push_back("TagFormats " + f.formatName);
            }
        }
        EXPECT_EQ(names, sink.events);
    }
    for (const auto& f : listed) {
        SCOPED_TRACE(f.tagName + " / " + f.formatName);
        control.SetFormat(f.tagName, f.formatName);
        ASSERT_EQ(control.OutputFormat(), f.record);
    }
}

// A run's formats, from the source's through the PCM and every stage to the one written, each
// named as the catalogue names it.
TEST(RunFormats, TheWayFromTheSourceToTheOutput) {
    using Names = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* fixture;
        const char* tag;
        const char* format;
        Names expected;
    } cases[] = {
        {"ima_ffmpeg_mono_11025.wav",
         "PCM",
         "8.000 kHz, 16 Bit, Mono",
         {{"IMA ADPCM", "11.025 kHz, 4 Bit, Mono"},
          {"PCM", "11.025 kHz, 16 Bit, Mono"},
          {"PCM", "8.000 kHz, 16 Bit, Mono"}}},
        {"pcm_s16_stereo_44100.wav",
         "IMA ADPCM",
         "22.050 kHz, 4 Bit, Mono",
         {{"PCM", "44.100 kHz, 16 Bit, Stereo"},
          {"PCM", "22.050 kHz, 16 Bit, Mono"},
          {"IMA ADPCM", "22.050 kHz, 4 Bit, Mono"}}},
        {"pcm_s16_stereo_44100.wav",
         "PCM",
         "44.100 kHz, 16 Bit, Stereo",
         {{"PCM", "44.100 kHz, 16 Bit, Stereo"}}},
        {"pcm_s16_stereo_11025.wav",
         "PCM",
         "22.222 kHz, 24 Bit, Stereo",
         {{"PCM", "11.025 kHz, 16 Bit, Stereo"}, {"PCM", "22.222 kHz, 24 Bit, Stereo"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " to " + c.format);
        TempDir dir;
        cSonabrix control;
        RecordingSink sink;
        control.Advise(sink);
        control.Init();
        EXPECT_TRUE(control.RunFormats().empty());
        control.SetFormat(c.tag, c.format);
        control.SourceFile(test::Fixture(c.fixture));
        control.Destination(dir.File("out.wav"));
        std::vector<FormatChoice> during;
        sink.onProgress = [&](int32_t) {
            if (during.empty()) {
                during = control.RunFormats();
            }
        };
        ASSERT_EQ(control.ConvertX(), 0);
        EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
        const auto after = control.RunFormats();
        Names names;
        for (const auto& f : after) {
            names.emplace_back(f.tagName, f.formatName);
        }
        EXPECT_EQ(names, c.expected);
        ASSERT_EQ(during.size(), after.size());
        ASSERT_FALSE(after.empty());
        // The last is what the file's header holds.
        const auto header = test::ReadFile(dir.File("out.wav"));
        const auto fmt = test::FindChunk(dir.File("out.wav"), "fmt ");
        EXPECT_TRUE(std::equal(after.back().record.begin(), after.back().record.end(),
                               header.begin() + fmt.offset));
        EXPECT_EQ(after.back().record.size(), fmt.size);
    }
}

} // namespace
} // namespace sonabrix
