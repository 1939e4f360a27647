/*
 * Checks how a DecWAV opens, reads, seeks and closes WAV files, mostly on small files built chunk
 * by chunk in a temporary directory. FmtChunk, FactChunk and DataChunk make the chunks, OpenChunks
 * writes them out and opens the result, and ReadInto reads into a fresh buffer; statuses, bytes,
 * durations and positions in milliseconds are then compared with worked values. Tests that count
 * or fail file calls install their own file system through a ScopedFileSystem. It is declared
 * before the source, so that the source is destroyed while that file system is still in place.
 */
#include "sources/DecWAV.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

#include "TestSupport.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using test::BuildRiff;
using test::Chunk;
using test::TempDir;
using enum SourceStatus;

struct Opened {
    TempDir dir;
    DecWAV source;
    std::vector<uint8_t> data;
};

// Writes a WAV file of the given chunks and opens it.
SourceStatus OpenChunks(TempDir& dir, DecWAV& source, const std::vector<Chunk>& chunks,
                        const std::string& name = "in.wav") {
    const auto path = dir.File(name);
    test::WriteFile(path, BuildRiff(chunks));
    return source.OpenSource(path);
}

Chunk DataChunk(std::vector<uint8_t> bytes) {
    return Chunk{"data", std::move(bytes), std::nullopt, true};
}

// A fmt chunk of the fixed 18 bytes (cbSize 0) with the given fields.
Chunk FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg, uint16_t align,
               uint16_t bits, std::vector<uint8_t> extra = {}) {
    // Fields are stored as given, without checking one against another, so contradictory headers
    // can be made. cbSize counts the extra bytes: {0xF9, 0x03} gives a 20-byte chunk with cbSize
    // 2.
    std::vector<uint8_t> d(18);
    WriteLE16(d, 0, tag);
    WriteLE16(d, 2, channels);
    WriteLE32(d, 4, rate);
    WriteLE32(d, 8, avg);
    WriteLE16(d, 12, align);
    WriteLE16(d, 14, bits);
    WriteLE16(d, 16, static_cast<uint16_t>(extra.size()));
    d.insert(d.end(), extra.begin(), extra.end());
    return Chunk{"fmt ", d, std::nullopt, true};
}

// The buffer's size is the request, and it is zeroed so that a byte past `delivered` that is not 0
// shows the source wrote too far. The count is reset too, so tests of whether Read leaves it alone
// call Read directly.
SourceStatus ReadInto(DecWAV& source, std::size_t n, std::vector<uint8_t>& got,
                      int32_t& delivered) {
    got.assign(n, 0);
    delivered = 0;
    return source.Read(got, delivered);
}

// The numbers the calls have always returned.
TEST(DecWAV, StatusesKeepTheirNumbers) {
    EXPECT_EQ(static_cast<int32_t>(Ok), 0);
    EXPECT_EQ(static_cast<int32_t>(NotOpen), 1);
    EXPECT_EQ(static_cast<int32_t>(OutOfRange), 3);
    EXPECT_EQ(static_cast<int32_t>(End), 5);
}

TEST(DecWAV, NewSourceDefaults) {
    DecWAV source;
    EXPECT_EQ(source.samplerate(), 0);
    EXPECT_EQ(source.channels(), 0);
    EXPECT_EQ(source.Bitrate(), 0);
    EXPECT_EQ(source.bitspersample(), 16);
    EXPECT_EQ(source.Duration(), 0);
    EXPECT_EQ(source.position(), 0);
    EXPECT_EQ(source.Extensions(), std::vector<std::string>{"wav"});
    EXPECT_TRUE(source.Seekable());
    EXPECT_FALSE(source.Force16Bit());
    EXPECT_EQ(source.Tags().TagCount(), 0);
    // info() has to be the source's own base part and not a copy, so that facts seen through it
    // follow later opens.
    EXPECT_EQ(&source.info(), static_cast<cSoundInf*>(&source));
    // A value no 4-byte read would give shows that a refused read leaves the count alone. Seeking
    // differs: with nothing open it still returns Ok.
    int32_t delivered = 77;
    std::vector<uint8_t> buf(4);
    EXPECT_EQ(source.Read(buf, delivered), NotOpen);
    EXPECT_EQ(delivered, 77);
    EXPECT_EQ(source.SeekTo(50, 0), Ok);
}

TEST(DecWAV, TenSecondsOfCdAudio) {
    TempDir dir;
    DecWAV source;
    // 44100 frames of 4 bytes are 176400 bytes a second, so second 5 starts at byte 882000.
    const auto data = test::NoiseBytes(10 * 176400);
    ASSERT_EQ(OpenChunks(dir, source, {test::PcmFmtChunk(44100, 2, 16), DataChunk(data)}), Ok);
    EXPECT_EQ(source.samplerate(), 44100);
    EXPECT_EQ(source.channels(), 2);
    EXPECT_EQ(source.bitspersample(), 16);
    EXPECT_EQ(source.Bitrate(), 8 * 176400);
    EXPECT_EQ(source.Duration(), 10000);
    EXPECT_EQ(source.position(), 0);
    EXPECT_FALSE(source.EndOfStream());
    ASSERT_EQ(source.WFXPointer().size(), 18u);
    EXPECT_EQ(source.WFXPointer()[16], 0); // the cbSize a 16-byte chunk lacks reads as 0

    std::vector<uint8_t> got;
    int32_t delivered = 0;
    EXPECT_EQ(ReadInto(source, 8, got, delivered), Ok);
    EXPECT_EQ(delivered, 8);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));

    // The rows run in order on one source, and a refused seek must keep the position of the row
    // before, here 5000. Mode 0 takes a percentage and mode 1 seconds; the exact end, 100 percent
    // or 10 seconds, is allowed and 11 seconds is not. The last row leaves the source at the end
    // for the checks below.
    const struct {
        int32_t value, mode;
        SourceStatus status;
        int32_t position;
    } seeks[] = {
        {5, 1, Ok, 5000},
        {50, 0, Ok, 5000},
        {11, 1, OutOfRange, 5000},
        {101, 0, OutOfRange, 5000},
        {-1, 0, OutOfRange, 5000},
        {-1, 1, OutOfRange, 5000},
        {0, 1, Ok, 0},
        {100, 0, Ok, 10000},
        {3, 7, Ok, 0}, // other modes go to the start
        {10, 1, Ok, 10000},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(source.SeekTo(s.value, s.mode), s.status) << s.value << "," << s.mode;
        EXPECT_EQ(source.position(), s.position) << s.value << "," << s.mode;
    }
    EXPECT_TRUE(source.EndOfStream());
    EXPECT_EQ(ReadInto(source, 8, got, delivered), End);
    EXPECT_EQ(delivered, 0);

    ASSERT_EQ(source.SeekTo(5, 1), Ok);
    EXPECT_EQ(ReadInto(source, 4, got, delivered), Ok);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 5 * 176400));
}

TEST(DecWAV, ReadsStopAtTheDataEnd) {
    TempDir dir;
    DecWAV source;
    const auto data = test::NoiseBytes(1000);
    // The fill differs from ReadInto's zeros, so a read that runs on into this chunk shows up.
    const Chunk list{"LIST", std::vector<uint8_t>(40, 0xEE), std::nullopt, true};
    ASSERT_EQ(OpenChunks(dir, source, {test::PcmFmtChunk(8000, 1, 8), DataChunk(data), list}), Ok);
    std::vector<uint8_t> got;
    int32_t delivered = 0;

    ASSERT_EQ(source.SeekTo(90, 0), Ok);
    // Byte 900 of 1000 leaves 100 to read. A short read reports End together with the bytes it
    // got, so a caller has to use `delivered` before stopping.
    EXPECT_EQ(ReadInto(source, 150, got, delivered), End);
    EXPECT_EQ(delivered, 100);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, data.begin() + 900));
    EXPECT_EQ(got[100], 0); // nothing of the LIST chunk

    ASSERT_EQ(source.SeekTo(90, 0), Ok);
    // A read that takes exactly what is left is still Ok; End comes with the next one, and again
    // with the one after it.
    EXPECT_EQ(ReadInto(source, 100, got, delivered), Ok);
    EXPECT_EQ(delivered, 100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ReadInto(source, 100, got, delivered), End);
        EXPECT_EQ(delivered, 0);
    }
}

// TakeStored takes what Read would, with the same statuses and positions, and says where the
// bytes lie instead of reading them; a source whose samples are turned round serves none.
TEST(DecWAV, TakeStoredTakesWhatReadWouldAndSaysWhereItLies) {
    TempDir dir;
    const auto data = test::NoiseBytes(1000);
    const Chunk list{"LIST", std::vector<uint8_t>(40, 0xEE), std::nullopt, true};
    const auto chunks = std::vector<Chunk>{test::PcmFmtChunk(8000, 1, 8), DataChunk(data), list};
    DecWAV taking;
    DecWAV reading;
    ASSERT_EQ(OpenChunks(dir, taking, chunks), Ok);
    ASSERT_EQ(reading.OpenSource(dir.File("in.wav")), Ok);
    EXPECT_TRUE(taking.HandsOutStored());
    const auto file = test::ReadFile(dir.File("in.wav"));
    std::vector<uint8_t> got;
    int32_t delivered = 0;
    // 300 bytes are there, 800 meets the 700 left and ends short, and 100 finds nothing.
    for (const std::size_t bytes : {300u, 800u, 100u}) {
        SCOPED_TRACE(bytes);
        FileRange taken;
        const SourceStatus status = taking.TakeStored(bytes, taken);
        EXPECT_EQ(status, ReadInto(reading, bytes, got, delivered));
        ASSERT_EQ(taken.bytes, delivered);
        EXPECT_EQ(taking.position(), reading.position());
        ASSERT_LE(taken.offset + taken.bytes, static_cast<int64_t>(file.size()));
        EXPECT_TRUE(std::equal(file.begin() + taken.offset,
                               file.begin() + taken.offset + taken.bytes, got.begin()));
    }
    // A file cut inside the data ends the stretch where the file ends.
    ASSERT_EQ(taking.SeekTo(0, 0), Ok);
    FileRange first;
    ASSERT_EQ(taking.TakeStored(100, first), Ok);
    // After the seek to 0 the first range starts where the data does, so the file now ends 500
    // bytes into it while the chunk still claims 1000. With 100 taken, 400 remain: the file's
    // length has to be the one at the time of the call, not at opening.
    std::filesystem::resize_file(dir.File("in.wav"), static_cast<uintmax_t>(first.offset + 500));
    FileRange rest;
    EXPECT_EQ(taking.TakeStored(1000, rest), End);
    EXPECT_EQ(rest.offset, first.offset + 100);
    EXPECT_EQ(rest.bytes, 400);
    taking.CloseSource();
    EXPECT_FALSE(taking.HandsOutStored());
    EXPECT_EQ(taking.TakeStored(100, rest), NotOpen);
    // Unlike Read's count, the range is cleared by a refusal; it held 400 bytes from the call
    // before.
    EXPECT_EQ(rest.bytes, 0);

    DecWAV rifx;
    ASSERT_EQ(rifx.OpenSource(test::Fixture("rifx_s16_stereo_8000.wav")), Ok);
    EXPECT_FALSE(rifx.HandsOutStored());
    // The status is NotOpen even though this file is open, so it does not tell the two cases
    // apart; here the bytes have to come from Read.
    EXPECT_EQ(rifx.TakeStored(100, rest), NotOpen);
}

// Counts the questions where a file is, and fails the next read when told.
class WatchedFileSystem final : public test::FaultyFileSystem {
public:
    int positionQueries = 0;
    bool failNextRead = false;

    // std::exchange clears the flag as it is read, so one setting fails one read. The file is not
    // touched then, and its position stays where it was.
    int32_t Read(platform::FileHandle h, std::span<uint8_t> buffer) override {
        return std::exchange(failNextRead, false) ? -1 : FaultyFileSystem::Read(h, buffer);
    }
    int64_t Seek(platform::FileHandle h, int64_t distance, uint32_t method) override {
        // Moving by 0 from the current place changes nothing and just returns the offset, so it
        // counts as a question. Other seeks pass uncounted.
        if (method == platform::FILE_CURRENT && distance == 0) {
            ++positionQueries;
        }
        return FaultyFileSystem::Seek(h, distance, method);
    }
};

TEST(DecWAV, PositionFollowsReadsAndSeeksWithoutAskingTheFile) {
    // 1000 bytes a second: a position in milliseconds is a position in bytes. The data chunk
    // claims 1000 bytes; the file ends after 700.
    TempDir dir;
    const auto data = test::NoiseBytes(700);
    const auto path = dir.File("in.wav");
    test::WriteFile(
        path, BuildRiff({FmtChunk(1, 1, 1000, 1000, 1, 8), Chunk{"data", data, 1000u, false}}));
    WatchedFileSystem fs;
    platform::ScopedFileSystem scope(fs);
    DecWAV source;
    ASSERT_EQ(source.OpenSource(path), Ok);
    fs.positionQueries = 0;

    enum class Op { Read, FailedRead, Seek };
    const struct {
        Op op;
        int32_t value; // bytes to read, or the percentage to seek to
        SourceStatus status;
        // A filler in the seek rows; the loop compares it for reads alone.
        int32_t delivered;
        int32_t position;
    } steps[] = {
        {Op::Read, 300, Ok, 300, 300},
        {Op::Read, 300, Ok, 300, 600},
        {Op::Read, 300, End, 100, 700}, // short: the file ends
        {Op::Read, 300, End, 0, 700},
        {Op::Seek, 50, Ok, 0, 500},
        {Op::Read, 100, Ok, 100, 600},
        {Op::Seek, 0, Ok, 0, 0},
        {Op::FailedRead, 100, End, -1, 0}, // the position is asked of the file once
        {Op::Read, 100, Ok, 100, 100},
        {Op::Seek, 100, Ok, 0, 1000}, // past the end of the file, at the data chunk's end
        {Op::Read, 100, End, 0, 1000},
    };
    std::vector<uint8_t> got;
    int32_t delivered = 0;
    // The position before the step, which at one byte a millisecond is also the index in `data` of
    // the next byte to come.
    int32_t at = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "from " << at << ": " << step.value);
        if (step.op == Op::Seek) {
            EXPECT_EQ(source.SeekTo(step.value, 0), step.status);
        } else {
            fs.failNextRead = step.op == Op::FailedRead;
            EXPECT_EQ(ReadInto(source, static_cast<std::size_t>(step.value), got, delivered),
                      step.status);
            EXPECT_EQ(delivered, step.delivered);
            if (delivered > 0) {
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + delivered, data.begin() + at));
            }
        }
        EXPECT_EQ(source.position(), step.position);
        // The end of the stream is measured against the 1000 bytes claimed, so at 700 it is still
        // false although Read has returned End.
        EXPECT_EQ(source.EndOfStream(), step.position >= 1000);
        at = step.position;
    }
    EXPECT_EQ(fs.positionQueries, 1);
}

TEST(DecWAV, SecondsAreAlignedToBlocks) {
    TempDir dir;
    DecWAV source;
    // IMA ADPCM-like record: 512-byte blocks of 1017 frames, 4055 bytes a second.
    ASSERT_EQ(OpenChunks(dir, source,
                         {FmtChunk(0x11, 1, 8000, 4055, 512, 4, {0xF9, 0x03}),
                          DataChunk(std::vector<uint8_t>(40550))}),
              Ok);
    EXPECT_EQ(source.bitspersample(), 4);
    ASSERT_EQ(source.SeekTo(3, 1), Ok);
    // Second 3 is frame 24000, in block 23: 23 x 512 = 11776 bytes, 23 x 1017 frames.
    ASSERT_EQ(source.FramePosition(), 23 * 1017);
    // 23391 / 8 is 2923.875, so 2924 ms and not the 3000 asked for: the seek goes back to the
    // start of a block, where decoding can begin.
    EXPECT_EQ(source.position(), static_cast<int32_t>(std::nearbyint(23 * 1017 / 8.0)));
}

Chunk FactChunk(uint32_t frames) {
    std::vector<uint8_t> count(4);
    WriteLE32(count, 0, frames);
    return {"fact", count, std::nullopt, true};
}

TEST(DecWAV, DurationsCountTheFramesTheDataHolds) {
    // IMA ADPCM-like: 256-byte blocks of 505 frames. 3 blocks and 100 bytes hold 1515 frames and
    // 100/256 of a block's, 197: 1712 frames, 214 ms; the last block the file holds ends at 2020.
    const auto ima = FmtChunk(0x11, 1, 8000, 4055, 256, 4, {0xF9, 0x01});
    const auto imaData = DataChunk(std::vector<uint8_t>(3 * 256 + 100));
    // MP3-like: no fixed frames in a block; 1000 bytes at 2000 bytes a second.
    const auto mp3 = FmtChunk(0x55, 1, 8000, 2000, 1, 0);
    const auto mp3Data = DataChunk(std::vector<uint8_t>(1000));
    // Holds 1000 bytes and claims 2000, so half of what its fact chunk counts is there.
    Chunk mp3Cut{"data", std::vector<uint8_t>(1000), 2000u, true};
    // With fixed blocks a fact count is believed when it falls in the last block held, between
    // 1515 and 2020: 1600 frames give 200 ms, while 800 and 5000 give way to the 1712 computed.
    // Whether the fact chunk stands before or after the data makes no difference. Without fixed
    // blocks the fact is scaled by the share of data present: 4000 x 1000 / 2000 is 2000 frames,
    // 250 ms.
    const struct {
        const char* name;
        std::vector<Chunk> chunks;
        int32_t duration;
    } cases[] = {
        {"blocks without fact", {ima, imaData}, 214},
        {"fact in the last block", {ima, FactChunk(1600), imaData}, 200},
        {"fact after the data", {ima, imaData, FactChunk(1600)}, 200},
        {"fact of half the frames, as libsndfile's stereo IMA",
         {ima, FactChunk(800), imaData},
         214},
        {"fact past the blocks the file holds", {ima, FactChunk(5000), imaData}, 214},
        {"fact of a count still to come", {ima, FactChunk(0xFFFFFFFF), imaData}, 214},
        {"MP3 by its byte rate", {mp3, mp3Data}, 500},
        {"MP3 by its fact", {mp3, FactChunk(2000), mp3Data}, 250},
        {"MP3 cut to half its data: half the fact", {mp3, FactChunk(4000), mp3Cut}, 250},
        {"PCM counts its frames, whatever fact says",
         {test::PcmFmtChunk(8000, 1, 16), FactChunk(50), DataChunk(std::vector<uint8_t>(1600))},
         100},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecWAV source;
        ASSERT_EQ(OpenChunks(dir, source, c.chunks), Ok);
        EXPECT_EQ(source.Duration(), c.duration);
    }
}

TEST(DecWAV, ClosedSourceKeepsItsFacts) {
    TempDir dir;
    DecWAV source;
    ASSERT_EQ(OpenChunks(dir, source,
                         {test::PcmFmtChunk(8000, 1, 16), DataChunk(std::vector<uint8_t>(16000))}),
              Ok);
    EXPECT_EQ(source.CloseSource(), Ok);
    EXPECT_EQ(source.Duration(), 1000);
    EXPECT_EQ(source.samplerate(), 8000);
    std::vector<uint8_t> got;
    int32_t delivered = 5;
    EXPECT_EQ(source.Read(got, delivered), NotOpen);
    EXPECT_EQ(delivered, 5);
    EXPECT_EQ(source.SeekTo(0, 0), Ok);

    // A second file replaces every location and the record.
    ASSERT_EQ(OpenChunks(dir, source,
                         {FmtChunk(3, 2, 22050, 176400, 8, 32), DataChunk(std::vector<uint8_t>(8))},
                         "second.wav"),
              Ok);
    // One 8-byte frame at 22050 a second lasts 0.045 ms, which rounds to 0; the 1000 ms of the
    // first file must be gone.
    EXPECT_EQ(source.Duration(), 0);
    EXPECT_EQ(source.samplerate(), 22050);
    EXPECT_EQ(ReadLE16(source.WFXPointer(), 0), 3);
}

TEST(DecWAV, FormatChunkVariants) {
    const auto data = DataChunk(std::vector<uint8_t>(100, 1));
    // Starts from a full 18-byte chunk and cuts it to n bytes: 16 drops cbSize, 17 leaves half of
    // it, and 14 loses the bits field as well, for which the file is refused.
    auto fmtOfSize = [](std::size_t n) {
        auto c = FmtChunk(1, 1, 8000, 16000, 2, 16);
        std::fill(c.data.begin() + 16, c.data.end(), 0xAB); // a cbSize that a cut must drop
        c.data.resize(n, 0xAB);
        return c;
    };
    // cbSize says 3 where the chunk has 2 extra bytes, so the record would need 21 bytes of a
    // 20-byte chunk.
    auto cbSizePastChunk = FmtChunk(2, 1, 8000, 4096, 256, 4, {1, 2});
    WriteLE16(cbSizePastChunk.data, 16, 3);
    auto longerThanRecord = FmtChunk(1, 1, 8000, 16000, 2, 16);
    longerThanRecord.data.resize(24, 0); // cbSize 0 and padding: fine

    const struct {
        const char* name;
        Chunk fmt;
        SourceStatus status;
        std::size_t recordSize;
    } cases[] = {
        {"16 bytes", fmtOfSize(16), Ok, 18},
        {"17 bytes", fmtOfSize(17), Ok, 18},
        {"14 bytes", fmtOfSize(14), NotOpen, 0},
        {"cbSize past the chunk", cbSizePastChunk, NotOpen, 0},
        {"chunk longer than its record", longerThanRecord, Ok, 24},
    };
    for (const auto& c : cases) {
        TempDir dir;
        DecWAV source;
        EXPECT_EQ(OpenChunks(dir, source, {c.fmt, data}), c.status) << c.name;
        if (c.status == Ok) {
            ASSERT_EQ(source.WFXPointer().size(), c.recordSize) << c.name;
            const auto r = source.WFXPointer();
            if (c.fmt.data.size() < 18) {
                EXPECT_EQ(ReadLE16(r, 16), 0) << c.name; // zero-filled, not file bytes
            }
        }
    }
}

// Found by fuzz_wav_source: a 17-byte fmt chunk whose last byte, half of cbSize, announced 48
// extra bytes that the 18-byte record did not hold.
TEST(DecWAV, HalfACbSizeAnnouncesNoExtraBytes) {
    constexpr uint8_t kFile[] = {0x52, 0x49, 0x46, 0x46, 0xd4, 0x3e, 0x00, 0x00, 0x57, 0x41,
                                 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20, 0x11, 0x00, 0x00, 0x00,
                                 0x6d, 0xf4, 0x20, 0x12, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01,
                                 0x00, 0x40, 0x1f, 0x00, 0x40, 0x1f, 0x30, 0x00, 0x64, 0x61,
                                 0x74, 0x61, 0x80, 0x00, 0x00, 0x00};
    TempDir dir;
    const auto path = dir.File("in.wav");
    test::WriteFile(path, kFile);
    DecWAV source;
    ASSERT_EQ(source.OpenSource(path), Ok);
    const auto record = source.WFXPointer();
    ASSERT_EQ(record.size(), kWaveFormatSize);
    EXPECT_EQ(ReadLE16(record, 0), 0xF46D);
    // The single stored byte of cbSize is dropped, not taken as the field's low half; a nonzero
    // value here would promise bytes beyond the 18-byte record.
    EXPECT_EQ(ReadLE16(record, 16), 0);
}

TEST(DecWAV, HostileHeadersNeitherDivideByZeroNorWrap) {
    TempDir dir;
    {
        // Not PCM or float, so no block align or byte rate is derived.
        DecWAV source;
        ASSERT_EQ(OpenChunks(dir, source,
                             {FmtChunk(2, 1, 8000, 0, 0, 16), DataChunk(std::vector<uint8_t>(99))}),
                  Ok);
        // With a byte rate of 0 there is nothing to divide by, so the length in time is 0: second
        // 1 is out of range while second 0 is accepted.
        EXPECT_EQ(source.Duration(), 0);
        EXPECT_EQ(source.position(), 0);
        EXPECT_EQ(source.SeekTo(1, 1), OutOfRange);
        EXPECT_EQ(source.SeekTo(0, 1), Ok);
        EXPECT_EQ(source.SeekTo(33, 0), Ok); // no block alignment
        std::vector<uint8_t> got;
        int32_t delivered = 0;
        EXPECT_EQ(ReadInto(source, 100, got, delivered), End);
        // 33 is a byte offset here: 33 percent of 99 is 32.67, rounded to the nearest byte.
        EXPECT_EQ(delivered, 99 - 33);
    }
    {
        // Absurd rates and byte rates saturate instead of wrapping.
        DecWAV source;
        ASSERT_EQ(OpenChunks(dir, source,
                             {FmtChunk(1, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFF),
                              DataChunk(std::vector<uint8_t>(10))}),
                  Ok);
        // Eight times the stored byte rate is about 34 thousand million, far past an int32.
        EXPECT_EQ(source.Bitrate(), 0x7FFFFFFF);
        EXPECT_EQ(source.Duration(), 0);
        EXPECT_EQ(source.SeekTo(0, 1), Ok);
    }
    {
        // A data chunk claiming up to 4 GiB - 1 opens (positions are 64-bit); its duration is
        // that of what the file holds, and saturates where it passes the int32 milliseconds.
        DecWAV source;
        Chunk big{"data", std::vector<uint8_t>(8), 0x7FFFFFF0u, true};
        EXPECT_EQ(OpenChunks(dir, source, {test::PcmFmtChunk(8000, 1, 8), big}), Ok);
        EXPECT_EQ(source.Duration(), 1);
        const auto sparse = dir.File("sparse.wav");
        test::WriteFile(sparse, test::BuildRiff({test::PcmFmtChunk(1000, 1, 8),
                                                 {"data", {}, 0xFFFFFFFEu, true}}));
        // 44 is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header. The sum has to be
        // 64-bit, or it would wrap to 42. At 1000 bytes a second the data lasts 4294967294 ms,
        // about twice what an int32 holds.
        std::filesystem::resize_file(sparse, 44 + uint64_t{0xFFFFFFFE});
        EXPECT_EQ(source.OpenSource(sparse), Ok);
        EXPECT_EQ(source.Duration(), std::numeric_limits<int32_t>::max());
        // With 44 header bytes before it, this data ends at offset 0x7FFFFFFF, the largest a
        // signed 32-bit number holds. The seek below goes to that claimed end although 8 bytes are
        // there.
        Chunk below{"data", std::vector<uint8_t>(8), 0x7FFFFFFFu - 44, true};
        EXPECT_EQ(OpenChunks(dir, source, {test::PcmFmtChunk(8000, 1, 8), below}), Ok);
        EXPECT_EQ(source.SeekTo(100, 0), Ok);
        EXPECT_EQ(source.position(), static_cast<int32_t>(std::nearbyint((0x7FFFFFFF - 44) / 8.0)));
    }
    {
        // A fmt chunk claiming 4 GiB keeps only what a record can hold.
        DecWAV source;
        const auto path = dir.File("hugefmt.wav");
        auto fmt = FmtChunk(1, 1, 8000, 16000, 2, 16);
        fmt.declaredSize = 0xFFFFFF00u;
        // The fmt chunk comes last because its claimed size covers everything behind it, and a
        // data chunk there would be swallowed.
        test::WriteFile(path, BuildRiff({DataChunk(std::vector<uint8_t>(10)), fmt}));
        ASSERT_EQ(source.OpenSource(path), Ok);
        // cbSize has 16 bits, so a record can be at most 18 + 65535 = 65553 bytes.
        EXPECT_EQ(source.WFXPointer().size(), 18u + 0xFFFF);
        EXPECT_EQ(source.samplerate(), 8000);
    }
}

TEST(DecWAV, FailedFileReadEndsTheData) {
    TempDir dir;
    const auto path = dir.File("in.wav");
    test::WriteFile(path, BuildRiff({test::PcmFmtChunk(8000, 1, 16),
                                     DataChunk(std::vector<uint8_t>(4000, 3))}));
    test::FaultyFileSystem fs;
    platform::ScopedFileSystem scope(fs);
    DecWAV source;
    ASSERT_EQ(source.OpenSource(path), Ok);
    // Set after opening, since the header is read through the same file system.
    fs.failReadsAfter = 0;
    std::vector<uint8_t> got;
    int32_t delivered = 0;
    EXPECT_EQ(ReadInto(source, 100, got, delivered), End);
    // A failed read also gives End, and the negative count is what tells it from a normal end, so
    // code that uses the count has to check its sign.
    EXPECT_EQ(delivered, -1);
}

TEST(DecWAV, FailedOpenKeepsNoFileOpen) {
    TempDir dir;
    test::FaultyFileSystem fs;
    {
        platform::ScopedFileSystem scope(fs);
        DecWAV source;
        EXPECT_EQ(source.OpenSource(dir.File("missing.wav")), NotOpen);
        EXPECT_EQ(source.OpenSource(test::Fixture("struct_no_fmt.wav")), NotOpen);
        EXPECT_EQ(source.OpenSource(test::Fixture("struct_fmt14.wav")), NotOpen);
        EXPECT_EQ(source.OpenSource(test::Fixture("struct_not_riff.wav")), NotOpen);
        // Refused files must be closed by the failed open itself and not left to the destructor,
        // as the source is still alive here.
        EXPECT_EQ(fs.opens, fs.closes);
        ASSERT_EQ(source.OpenSource(test::Fixture("pcm_s16_mono_8000.wav")), Ok);
        EXPECT_EQ(fs.opens, fs.closes + 1);
    }
    EXPECT_EQ(fs.opens, fs.closes);
}

// The header is read in one walk through the file kept open for the data.
TEST(DecWAV, OpensTheFileOnce) {
    test::FaultyFileSystem fs;
    platform::ScopedFileSystem scope(fs);
    DecWAV source;
    ASSERT_EQ(source.OpenSource(test::Fixture("struct_list_after_data.wav")), Ok);
    EXPECT_EQ(fs.opens, 1);
    EXPECT_EQ(source.CloseSource(), Ok);
    EXPECT_EQ(fs.closes, 1);
}

} // namespace
} // namespace sonabrix
