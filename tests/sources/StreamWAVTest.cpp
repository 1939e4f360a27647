#include "sources/StreamWAV.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>

#include "PipedBytes.h"
#include "SourceReads.h"
#include "TestSupport.h"
#include "fileio/WavStreamHead.h"
#include "platform/Bytes.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

using Opening = StreamWAV::Opening;
using test::BuildRiff;
using test::Chunk;
using test::PipedBytes;

// Every data byte the source hands out, read in blocks of `block`.
std::vector<uint8_t> ReadAll(cSoundSTRM& source, std::size_t block = 1000) {
    return test::ReadToEnd(source, block);
}

Chunk Body(const char* id, std::vector<uint8_t> bytes) {
    return Chunk{id, std::move(bytes), std::nullopt, true};
}

// A 16-bit stereo 8 kHz WAV of `frames` frames, the chunks `before` ahead of its data and
// `after` behind them.
std::vector<uint8_t> Wav(std::size_t frames, std::vector<Chunk> before = {},
                         std::vector<Chunk> after = {}) {
    std::vector<Chunk> chunks{test::PcmFmtChunk(8000, 2, 16)};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.push_back(Body("data", test::NoiseBytes(frames * 4)));
    chunks.insert(chunks.end(), after.begin(), after.end());
    return BuildRiff(chunks);
}

std::size_t DataAt(const std::vector<uint8_t>& wav) {
    for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + ReadLE32(wav, at + 4)) {
        if (ReadLE32(wav, at) == FourCC("data")) {
            return at + 8;
        }
    }
    return 0;
}

// The file's own kinds, each read from a pipe as DecWAV reads it from the file.
TEST(StreamWAV, HandsOutWhatTheFileGivesOfEveryKind) {
    for (const char* fixture :
         {"pcm_s16_stereo_44100.wav", "pcm_u8_mono_8000_odd.wav", "pcm_s24_mono_22050.wav",
          "float_f64_stereo_8000.wav", "ext_s24_6ch_22050.wav", "alaw_sox_mono_8000.wav",
          "mulaw_ffmpeg_mono_8000.wav", "ima_sox_stereo_22050.wav", "msadpcm_sox_mono_8000.wav",
          "gsm_sox_mono_8000.wav", "mp3_mono_22050_32k.wav", "rf64_s24_stereo_8000.wav",
          "struct_bw64.wav", "struct_fact_chunk.wav", "meta_ffmpeg_info_22050.wav",
          "rifx_alaw_mono_8000.wav", "pcm_s24_3ch_align4_8000.wav"}) {
        SCOPED_TRACE(fixture);
        const auto path = test::Fixture(fixture);
        DecWAV file;
        ASSERT_EQ(file.OpenSource(path), SourceStatus::Ok);
        StreamWAV stream;
        ASSERT_EQ(stream.OpenStream(std::make_shared<PipedBytes>(test::ReadFile(path), 7)),
                  Opening::Open);
        EXPECT_FALSE(stream.Seekable());
        EXPECT_TRUE(std::ranges::equal(stream.WFXPointer(), file.WFXPointer()));
        EXPECT_EQ(stream.Metadata(), file.Metadata());
        EXPECT_EQ(stream.Frames(), file.Frames());
        EXPECT_EQ(stream.Duration(), file.Duration());
        EXPECT_EQ(stream.Bitrate(), file.Bitrate());
        EXPECT_EQ(ReadAll(stream, 333), ReadAll(file, 333));
        EXPECT_EQ(stream.position(), file.position());
        EXPECT_EQ(stream.FramePosition(), file.FramePosition());
        EXPECT_TRUE(stream.EndOfStream());
        EXPECT_EQ(stream.Ending().partialFrameBytes, file.Ending().partialFrameBytes);
    }
}

// What a forward read cannot give as a file's reader gives it is left to a file, and what is
// no WAV form at all is refused; a stream that fails is a failure.
TEST(StreamWAV, WhatOnlyAFileServes) {
    const auto list = Body("LIST", {'I', 'N', 'F', 'O'});
    auto withoutFmt = BuildRiff({Body("data", test::NoiseBytes(400))});
    auto unknownChunk = Wav(100, {Body("JUNK", {1, 2, 3, 4})});
    WriteLE32(unknownChunk, 40, 0xFFFFFFFFu); // JUNK's size, after fmt's 16 bytes
    auto rifx16 = Wav(100);
    std::copy_n("RIFX", 4, rifx16.begin());
    auto emptyThenList = Wav(0, {}, {list});
    auto emptyStream = Wav(0);
    const auto huge = Body("JUNK", std::vector<uint8_t>(kMaxStreamHead));
    const auto cut = Wav(10);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        Opening expected;
        std::optional<std::size_t> failAt = std::nullopt;
    } cases[] = {
        {"a list after the data", Wav(100, {}, {list}), Opening::NeedsFile},
        {"a list before the data", Wav(100, {list}), Opening::Open},
        {"no format before the data", withoutFmt, Opening::NeedsFile},
        {"a chunk of a stream's size before the data", unknownChunk, Opening::NeedsFile},
        {"RIFX samples of two bytes", rifx16, Opening::NeedsFile},
        {"empty data, then a list", emptyThenList, Opening::NeedsFile},
        {"empty data the form ends with", emptyStream, Opening::Open},
        {"a head past what is held", Wav(10, {huge}), Opening::NeedsFile},
        {"cut before its data", std::vector<uint8_t>(cut.begin(), cut.begin() + 30),
         Opening::NeedsFile},
        {"text", std::vector<uint8_t>(20, 'a'), Opening::NotWave},
        {"a failure in the head", Wav(10), Opening::Failed, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWAV source;
        const auto pipe = std::make_shared<PipedBytes>(c.bytes, 4096, c.failAt);
        EXPECT_EQ(source.OpenStream(pipe), c.expected);
        // Nothing is read past the data chunk's header.
        if (c.expected == Opening::Open) {
            EXPECT_EQ(pipe->taken(), DataAt(c.bytes));
        }
    }
}

// Data of a stream's size run to the stream's end, their length unknown until then, or to the
// form's end where its size is stated; a part of a frame at the end is dropped.
TEST(StreamWAV, AStreamsSizeIsReadToItsEnd) {
    auto wav = Wav(1000);
    wav.push_back(0x55); // half a sample past the last frame
    const std::size_t data = DataAt(wav);
    struct Case {
        const char* name;
        uint32_t riff;
        uint32_t size;
        std::size_t handed;
        int64_t frames;       // as the source tells them before it is read
        std::size_t more = 0; // bytes past the form's end
    };
    const Case cases[] = {
        {"both sizes all ones", 0xFFFFFFFFu, 0xFFFFFFFFu, 4000, -1},
        {"data of size 0", 0, 0, 4000, -1},
        {"the form's size stated", static_cast<uint32_t>(data + 2000 - 8), 0xFFFFFFFFu, 2000, 500,
         64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = wav;
        WriteLE32(bytes, 4, c.riff);
        WriteLE32(bytes, data - 4, c.size);
        bytes.resize(bytes.size() + c.more, 0xAA);
        StreamWAV source;
        ASSERT_EQ(source.OpenStream(std::make_shared<PipedBytes>(bytes, 100)), Opening::Open);
        EXPECT_EQ(source.Frames(), c.frames);
        if (c.frames < 0) {
            EXPECT_EQ(source.Duration(), 0);
            EXPECT_EQ(source.SeekTo(50, 0), SourceStatus::OutOfRange);
        }
        const auto all = ReadAll(source);
        ASSERT_EQ(all.size(), c.handed);
        EXPECT_TRUE(std::equal(all.begin(), all.end(), wav.begin() + static_cast<long>(data)));
        EXPECT_EQ(source.FramePosition(), static_cast<int64_t>(c.handed / 4));
        EXPECT_FALSE(source.Ending().cutShort);
        EXPECT_FALSE(source.Ending().readFailed);
    }
}

// A seek forward reads on and discards; one back is refused, the position kept.
TEST(StreamWAV, SeeksForwardOnly) {
    const auto wav = Wav(8000 * 3);
    const std::size_t data = DataAt(wav);
    StreamWAV source;
    ASSERT_EQ(source.OpenStream(std::make_shared<PipedBytes>(wav, 1000)), Opening::Open);
    EXPECT_TRUE(source.AtDataStart());
    EXPECT_EQ(source.SeekTo(2, 1), SourceStatus::Ok);
    EXPECT_EQ(source.FramePosition(), 16000);
    EXPECT_FALSE(source.AtDataStart());
    EXPECT_EQ(source.SeekTo(1, 1), SourceStatus::Ok);
    EXPECT_EQ(source.FramePosition(), 16000);
    const auto rest = ReadAll(source);
    EXPECT_TRUE(
        std::equal(rest.begin(), rest.end(), wav.begin() + static_cast<long>(data) + 64000));
    EXPECT_EQ(rest.size(), 32000u);
}

// A read that fails ends the data, and says so: the run is no success.
TEST(StreamWAV, AFailedReadEndsTheDataAndIsNoted) {
    const auto wav = Wav(4000);
    StreamWAV source;
    ASSERT_EQ(source.OpenStream(std::make_shared<PipedBytes>(wav, 512, DataAt(wav) + 6000)),
              Opening::Open);
    const auto all = ReadAll(source, 4000);
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_TRUE(source.Ending().readFailed);
    int32_t delivered = 0;
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(source.Read(buffer, delivered), SourceStatus::End);
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace sonabrix
