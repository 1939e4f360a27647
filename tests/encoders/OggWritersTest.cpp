// The Ogg Vorbis and Ogg Opus writers as a run drives them: settings and shapes they refuse, with
// the reason and nothing written; failed writes reported, the old destination kept; the same
// input making the same bytes however it is chunked.
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "encoders/opus/EncOpus.h"
#include "encoders/vorbis/EncVorbis.h"
#include "platform/acm/WaveFormat.h"
#include "platform/file/FileSystem.h"

namespace sonabrix {
namespace {

// Sets the quality alone and leaves the other settings at their defaults, as Bitrate does for its
// own, so a refusal can only come from the one value under test.
ContainerSettings Quality(double q) {
    ContainerSettings s;
    s.vbrQuality = q;
    return s;
}

ContainerSettings Bitrate(int64_t b) {
    ContainerSettings s;
    s.bitrate = b;
    return s;
}

// A writer prepared for PCM of these fields (or `record`, where given) with the settings, as a
// run prepares it, and started on `path`.
WriterStatus Init(LossyWriter& w, const std::string& path, int32_t rate, int16_t channels,
                  int16_t bits, std::span<const uint8_t> record = {},
                  const ContainerSettings& settings = {}) {
    WriterRun run;
    // Without a record run.pcm keeps its default and the writer has only the rate, channels and
    // bits given to Init to go by.
    if (!record.empty()) {
        run.pcm = AudioFormat::FromRecord(record);
    }
    run.settings = settings;
    w.Prepare(std::move(run));
    // Receives the chunk size Init proposes. It is dropped here because these tests cut the input
    // in their own ways.
    int32_t chunk = 0;
    return w.Init(path, rate, channels, bits, chunk);
}

std::unique_ptr<LossyWriter> Vorbis() {
    return std::make_unique<EncVorbis>();
}

std::unique_ptr<LossyWriter> Opus() {
    return std::make_unique<EncOpus>();
}

TEST(OggWriters, RefusedSettingsAndShapesSayWhyAndWriteNothing) {
    // A float format with 16 bits contradicts itself only in the record; the plain fields of that
    // case look like ordinary 16-bit PCM, so the refusal must come from reading the record.
    const auto floatRecord = MakeSampleRecord(44100, 2, 16, WAVE_FORMAT_IEEE_FLOAT);
    // NaN needs a row of its own: every ordered comparison with it is false, so a check for below
    // -1 or above 10 would let it pass. The Opus rows show a limit that grows with the channels,
    // 512000 for one and 1024000 for two.
    const struct {
        const char* name;
        std::function<std::unique_ptr<LossyWriter>()> make;
        ContainerSettings settings;
        int32_t rate;
        int16_t channels;
        int16_t bits;
        std::vector<uint8_t> record;
        const char* reason;
    } cases[] = {
        {"Vorbis quality 11",
         Vorbis,
         Quality(11),
         44100,
         2,
         16,
         {},
         "Vorbis quality 11 is outside -1 to 10"},
        {"Vorbis quality -1.5",
         Vorbis,
         Quality(-1.5),
         44100,
         2,
         16,
         {},
         "Vorbis quality -1.5 is outside -1 to 10"},
        {"Vorbis quality NaN",
         Vorbis,
         Quality(std::numeric_limits<double>::quiet_NaN()),
         44100,
         2,
         16,
         {},
         "is outside -1 to 10"},
        {"Vorbis bitrate 0",
         Vorbis,
         Bitrate(0),
         44100,
         2,
         16,
         {},
         "a Vorbis bitrate of 0 bit/s is not one"},
        {"Vorbis 8 kbit/s at 96 kHz",
         Vorbis,
         Bitrate(8000),
         96000,
         2,
         16,
         {},
         "the Vorbis encoder has no setup for 2 channel(s) at 96000 Hz with a bitrate of 8000"},
        {"Opus 100 bit/s",
         Opus,
         Bitrate(100),
         48000,
         1,
         16,
         {},
         "an Opus bitrate of 100 bit/s is outside 500 to 512000 for 1 channel(s)"},
        {"Opus 2 Mbit/s stereo",
         Opus,
         Bitrate(2'000'000),
         48000,
         2,
         16,
         {},
         "outside 500 to 1024000 for 2 channel(s)"},
        {"Vorbis 9 channels",
         Vorbis,
         {},
         48000,
         9,
         16,
         {},
         "9 channels are more than the 8 this file holds"},
        {"Opus 9 channels",
         Opus,
         {},
         48000,
         9,
         16,
         {},
         "9 channels are more than the 8 this file holds"},
        {"Vorbis 12-bit samples",
         Vorbis,
         {},
         48000,
         2,
         12,
         {},
         "12-bit samples of this kind cannot be encoded"},
        {"Opus 16-bit float",
         Opus,
         {},
         44100,
         2,
         16,
         floatRecord,
         "16-bit samples of this kind cannot be encoded"},
        {"Opus at 0 Hz", Opus, {}, 0, 2, 16, {}, "the PCM has no rate, channels or sample size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const auto writer = c.make();
        EXPECT_EQ(Init(*writer, dir.File("out"), c.rate, c.channels, c.bits, c.record, c.settings),
                  WriterStatus::NoConversion);
        // Searched as a part of the message, since some rows give only a piece of it; the NaN row
        // leaves out how the number itself is printed.
        EXPECT_NE(writer->InitFailure().find(c.reason), std::string::npos) << writer->InitFailure();
        // No fault, because the output was never touched: a refusal is told by its status and
        // text, a failing disk by Fault().
        EXPECT_EQ(writer->Fault(), OutputFault::None);
        EXPECT_TRUE(test::FolderEntries(dir.path()).empty());
        // After a refused Init the writer takes no input, yet DeInit returns Ok, as there is no
        // output that could fail to be finished.
        EXPECT_EQ(writer->Encode(test::NoiseBytes(64)), WriterStatus::Refused);
        EXPECT_EQ(writer->DeInit(), WriterStatus::Ok);
    }
}

// The reverse of a refusal: the settings are fine and the folder is missing, so the cause is in
// Fault() and InitFailure() stays empty.
TEST(OggWriters, ADestinationThatCannotBeCreatedIsNamedAsSuch) {
    const test::TempDir dir;
    for (const auto& writer : {Vorbis(), Opus()}) {
        EXPECT_EQ(Init(*writer, dir.File("missing/out.ogg"), 44100, 2, 16),
                  WriterStatus::NotCreated);
        EXPECT_EQ(writer->Fault(), OutputFault::NoFolder);
        EXPECT_TRUE(writer->InitFailure().empty());
    }
}

// A write that fails fails the run, from the Encode it happens in on, and the destination keeps
// its old bytes; a discarded run leaves them too.
TEST(OggWriters, FailedWritesAndDiscardedRunsKeepTheOldFile) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // Four seconds of 44100 Hz stereo at 4 bytes a frame, 705600 bytes. Noise compresses badly, so
    // either codec's output goes far past the capacity of 3000 set below.
    const auto pcm = test::NoiseBytes(44100 * 4 * 4);
    for (const bool vorbis : {true, false}) {
        SCOPED_TRACE(vorbis ? "Vorbis" : "Opus");
        {
            const test::TempDir dir;
            const auto path = dir.File("out");
            test::WriteFile(path, old);
            test::FaultyFileSystem fs;
            fs.fileCapacity = 3000;
            // Declared before the writer, so the writer is destroyed while the faulty file system
            // is still in place.
            const platform::ScopedFileSystem scoped(fs);
            const auto writer = vorbis ? Vorbis() : Opus();
            ASSERT_EQ(Init(*writer, path, 44100, 2, 16), WriterStatus::Ok);
            WriterStatus status = WriterStatus::Ok;
            // Stops at the first status that is not Ok. Uncut, the input would take 44 calls, the
            // last with 1088 bytes.
            for (std::size_t at = 0; at < pcm.size() && status == WriterStatus::Ok; at += 16384) {
                status = writer->Encode(
                    std::span(pcm).subspan(at, std::min<std::size_t>(16384, pcm.size() - at)));
            }
            // What the batch still held fails at the end at the latest.
            if (status == WriterStatus::Ok) {
                status = writer->DeInit();
            } else {
                // The failure sticks: a later Encode, however small, and DeInit both repeat it, so
                // a caller that missed the first status still learns of it.
                EXPECT_EQ(writer->Encode(std::span(pcm).first(16)), WriterStatus::WriteFailed);
                EXPECT_EQ(writer->DeInit(), WriterStatus::WriteFailed);
            }
            EXPECT_EQ(status, WriterStatus::WriteFailed);
            EXPECT_EQ(writer->Fault(), OutputFault::NoSpace);
            EXPECT_EQ(test::ReadFile(path), old);
            // The old file must be the only entry, so the unfinished output has been removed as
            // well.
            EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out"});
        }
        {
            const test::TempDir dir;
            const auto path = dir.File("out");
            test::WriteFile(path, old);
            const auto writer = vorbis ? Vorbis() : Opus();
            ASSERT_EQ(Init(*writer, path, 44100, 2, 16), WriterStatus::Ok);
            ASSERT_EQ(writer->Encode(pcm), WriterStatus::Ok);
            writer->Discard();
            // Checked while the writer still exists, so it is Discard that cleans up and not the
            // destructor.
            EXPECT_EQ(test::ReadFile(path), old);
            EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out"});
        }
    }
}

// Uses 24-bit samples in three channels, 9 bytes a frame, so that few chunk sizes fall on a frame
// boundary. Every call writes the same path, replacing the file of the call before, which is why
// the bytes are returned. The chunk must not be 0, or the loop would never advance.
std::vector<uint8_t> EncodeInChunks(LossyWriter& writer, std::span<const uint8_t> pcm,
                                    std::size_t chunk, const test::TempDir& dir) {
    const auto path = dir.File("chunked");
    EXPECT_EQ(Init(writer, path, 22050, 3, 24), WriterStatus::Ok);
    for (std::size_t at = 0; at < pcm.size(); at += chunk) {
        EXPECT_EQ(writer.Encode(pcm.subspan(at, std::min(chunk, pcm.size() - at))),
                  WriterStatus::Ok);
    }
    EXPECT_EQ(writer.DeInit(), WriterStatus::Ok);
    return test::ReadFile(path);
}

// Chunks cut through frames and samples change nothing: the same PCM makes the same file, whose
// Ogg serial number (bytes 14 to 17) differs for other audio.
TEST(OggWriters, TheSameInputMakesTheSameBytesHoweverItIsCut) {
    // 99225 bytes are 11025 frames of 9 bytes, half a second.
    const auto pcm = test::NoiseBytes(22050 * 9 / 2);
    const auto other = test::NoiseBytes(22050 * 9 / 2, 2);
    for (const bool vorbis : {true, false}) {
        SCOPED_TRACE(vorbis ? "Vorbis" : "Opus");
        const test::TempDir dir;
        // The temporary writer lives until the end of the full expression, so it outlasts the call
        // that uses it.
        const auto whole = EncodeInChunks(*(vorbis ? Vorbis() : Opus()), pcm, pcm.size(), dir);
        // 1001 is 111 frames and 2 bytes, so the cut falls inside a sample and moves on with every
        // chunk. The 7 below is less than a frame, so no call there brings a whole one and the
        // writer has to carry the rest over.
        const auto cut = EncodeInChunks(*(vorbis ? Vorbis() : Opus()), pcm, 1001, dir);
        const auto byByte = EncodeInChunks(*(vorbis ? Vorbis() : Opus()), pcm, 7, dir);
        // An Ogg page header has 27 bytes before its segment table, so the serial number read
        // below is certain to lie inside the file.
        ASSERT_GT(whole.size(), 28u);
        EXPECT_TRUE(whole == cut);
        EXPECT_TRUE(whole == byByte);
        const auto different = EncodeInChunks(*(vorbis ? Vorbis() : Opus()), other, 4096, dir);
        // The serial number has to follow from the input: a random one would break the two
        // comparisons above, a constant one this.
        EXPECT_FALSE(std::equal(whole.begin() + 14, whole.begin() + 18, different.begin() + 14));
    }
}

} // namespace
} // namespace sonabrix
