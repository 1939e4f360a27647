// The MP3 file source on the files lame and ffmpeg write (tests/data/make-mp3-fixtures): what
// it claims, its facts, its decode to the last frame, seeks to the frame, tags, and files cut,
// damaged or lying about themselves.
#include "sources/mp3/DecMP3.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"
#include "sources/mp3/MpegFrameHeader.h"

namespace sonabrix {
namespace {

std::string Mp3(const std::string& name) {
    return test::Fixture("mp3/" + name);
}

// Every byte the open source hands out, in reads of an odd size.
std::vector<uint8_t> ReadAll(DecMP3& source) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(3001);
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        EXPECT_GE(delivered, 0);
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::max(delivered, 0));
        if (status == SourceStatus::End) {
            return all;
        }
        EXPECT_EQ(status, SourceStatus::Ok);
    }
    ADD_FAILURE() << "no end";
    return all;
}

// The samples after a seek are those of the whole decode but for a rare last bit: libmpg123's
// filter bank sums in an order that follows its ring buffer's phase, which a seek may change.
void ExpectSameDecode(std::span<const uint8_t> got, std::span<const uint8_t> want) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 1 < got.size(); i += 2) {
        const int a = static_cast<int16_t>(ReadLE16(got, i));
        const int b = static_cast<int16_t>(ReadLE16(want, i));
        ASSERT_LE(std::abs(a - b), 1) << "sample " << i / 2;
        differing += a != b ? 1 : 0;
    }
    EXPECT_LE(differing * 1000, got.size() / 2) << differing << " samples differ";
}

bool ClaimsFile(const std::string& path) {
    FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_TRUE(file.IsOpen()) << path;
    const bool claimed = DecMP3().Claims(file);
    CloseFileHandle(file);
    return claimed;
}

std::string Info(const WavMetadata& m, const char (&id)[5]) {
    const auto found =
        std::ranges::find_if(m.info, [&](const InfoEntry& e) { return e.id == FourCC(id); });
    return found == m.info.end() ? std::string("<none>")
                                 : std::string(found->value.begin(), found->value.end());
}

struct FixtureCase {
    const char* file;
    int32_t rate;
    int16_t channels;
    int64_t frames; // the source signal's 0.5 s, or every frame where no header says less
};

const FixtureCase kFixtures[] = {
    {"cbr_id3v23_stereo_44100.mp3", 44100, 2, 22050},
    {"abr_id3v1_stereo_44100.mp3", 44100, 2, 22050},
    {"vbr_id3v24_picture_stereo_48000.mp3", 48000, 2, 24000},
    {"vbr_mono_22050.mp3", 22050, 1, 11025},
    // No LAME header: nothing says the delay and padding, so the decode keeps them (9 frames).
    {"cbr_noxing_mono_8000.mp3", 8000, 1, 9 * 576},
};

TEST(DecMP3, FactsAndTheWholeDecodeOfEachFixture) {
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(ClaimsFile(Mp3(c.file)));
        DecMP3 source;
        ASSERT_EQ(source.OpenSource(Mp3(c.file)), SourceStatus::Ok);
        const WAVEFORMATEX f = ReadWaveFormat(source.WFXPointer());
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(static_cast<int32_t>(f.nSamplesPerSec), c.rate);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(source.FileFormatTag(), WAVE_FORMAT_MPEGLAYER3);
        EXPECT_EQ(source.Frames(), c.frames);
        EXPECT_EQ(source.Duration(), static_cast<int32_t>(c.frames * 1000 / c.rate));
        EXPECT_GT(source.Bitrate(), 8000);
        const auto all = ReadAll(source);
        EXPECT_EQ(static_cast<int64_t>(all.size()), c.frames * c.channels * 2);
        EXPECT_TRUE(source.EndOfStream());
        EXPECT_EQ(source.FramePosition(), c.frames);
        EXPECT_FALSE(source.Ending().cutShort);
        EXPECT_TRUE(std::ranges::any_of(all, [](uint8_t b) { return b != 0; }));
    }
}

TEST(DecMP3, SeeksLandOnTheExactFrame) {
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.file);
        DecMP3 source;
        ASSERT_EQ(source.OpenSource(Mp3(c.file)), SourceStatus::Ok);
        const auto all = ReadAll(source);
        const std::size_t frameBytes = static_cast<std::size_t>(c.channels) * 2;
        for (const int32_t percent : {37, 0, 100, 50}) {
            SCOPED_TRACE(percent);
            ASSERT_EQ(source.SeekTo(percent, 0), SourceStatus::Ok);
            const auto frame = static_cast<std::size_t>(
                std::nearbyint(percent / 100.0 * static_cast<double>(c.frames)));
            EXPECT_EQ(source.FramePosition(), static_cast<int64_t>(frame));
            EXPECT_FALSE(percent < 100 && source.EndOfStream());
            const auto rest = ReadAll(source);
            ExpectSameDecode(rest, std::span(all).subspan(frame * frameBytes));
        }
        EXPECT_EQ(source.SeekTo(101, 0), SourceStatus::OutOfRange);
        EXPECT_EQ(source.SeekTo(1, 1), SourceStatus::OutOfRange); // past the half second
        EXPECT_EQ(source.SeekTo(0, 1), SourceStatus::Ok);
        EXPECT_EQ(ReadAll(source), all);
    }
}

TEST(DecMP3, Id3TagsBecomeInfoFields) {
    DecMP3 v23;
    ASSERT_EQ(v23.OpenSource(Mp3("cbr_id3v23_stereo_44100.mp3")), SourceStatus::Ok);
    const WavMetadata& m = v23.Metadata();
    EXPECT_EQ(Info(m, "INAM"), "Title \xC3\xA9"); // Latin-1 in the tag, UTF-8 out
    EXPECT_EQ(Info(m, "IART"), "Artist");
    EXPECT_EQ(Info(m, "IPRD"), "Album");
    EXPECT_EQ(Info(m, "ICRD"), "2021");
    EXPECT_EQ(Info(m, "ITRK"), "7");
    EXPECT_EQ(Info(m, "IGNR"), "Rock"); // stored as "(17)"
    EXPECT_EQ(Info(m, "ICMT"), "a comment");
    ASSERT_FALSE(m.notes.empty());
    EXPECT_NE(m.notes.front().find("delay of 576"), std::string::npos);

    DecMP3 v1;
    ASSERT_EQ(v1.OpenSource(Mp3("abr_id3v1_stereo_44100.mp3")), SourceStatus::Ok);
    EXPECT_EQ(Info(v1.Metadata(), "INAM"), "Old title");
    EXPECT_EQ(Info(v1.Metadata(), "IART"), "Old artist");
    EXPECT_EQ(Info(v1.Metadata(), "ICRD"), "1999");
    EXPECT_EQ(Info(v1.Metadata(), "ITRK"), "3");
    EXPECT_EQ(Info(v1.Metadata(), "IGNR"), "Jazz");
    EXPECT_TRUE(v1.Metadata().stored.empty()); // no ID3v2 tag to carry

    DecMP3 v24;
    ASSERT_EQ(v24.OpenSource(Mp3("vbr_id3v24_picture_stereo_48000.mp3")), SourceStatus::Ok);
    const WavMetadata& p = v24.Metadata();
    EXPECT_EQ(Info(p, "INAM"), "Vier");
    EXPECT_EQ(Info(p, "IART"), "\xC3\x84 Artist");
    EXPECT_EQ(Info(p, "ITRK"), "2/9");
    EXPECT_EQ(Info(p, "ICOP"), "(c) us");
    // The tag whole, its picture with it, for the "id3 " chunk of a WAV output.
    ASSERT_EQ(p.stored.size(), 1u);
    EXPECT_EQ(p.stored[0].id, FourCC("id3 "));
    const std::string tag(p.stored[0].body.begin(), p.stored[0].body.end());
    EXPECT_TRUE(tag.starts_with("ID3\x04"));
    EXPECT_NE(tag.find("APIC"), std::string::npos);
    EXPECT_NE(tag.find("\x89PNG"), std::string::npos);

    DecMP3 none;
    ASSERT_EQ(none.OpenSource(Mp3("vbr_mono_22050.mp3")), SourceStatus::Ok);
    EXPECT_TRUE(none.Metadata().info.empty());
}

TEST(DecMP3, ClaimsOnlyMp3Content) {
    const test::TempDir dir;
    const auto mp3 = test::ReadFile(Mp3("cbr_noxing_mono_8000.mp3"));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> oneHeader(mp3.begin(), mp3.begin() + 4);
    const auto noise = test::NoiseBytes(8192, 7);
    oneHeader.insert(oneHeader.end(), noise.begin(), noise.end());
    std::vector<uint8_t> layer2 = mp3;
    for (std::size_t at = 0; at + 1 < layer2.size(); ++at) {
        if (layer2[at] == 0xFF && (layer2[at + 1] & 0xE6) == 0xE2) {
            layer2[at + 1] = static_cast<uint8_t>((layer2[at + 1] & ~0x06) | 0x04);
        }
    }
    std::vector<uint8_t> tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagOnly.resize(30 + 4096, 0);
    std::vector<uint8_t> tagPastTheEnd = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    tagPastTheEnd.insert(tagPastTheEnd.end(), mp3.begin(), mp3.end());
    const Case refused[] = {
        {"empty", {}},
        {"noise", test::NoiseBytes(65536, 3)},
        {"one frame header, then noise", oneHeader},
        {"Layer II frames", layer2},
        {"an ID3v2 tag and zeros", tagOnly},
        {"an ID3v2 tag that claims more than the file", tagPastTheEnd},
        {"a WAV file", test::ReadFile(test::Fixture("pcm_s16_mono_8000.wav"))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto path = dir.File("x.mp3");
        test::WriteFile(path, c.bytes);
        EXPECT_FALSE(ClaimsFile(path));
        DecMP3 source;
        EXPECT_EQ(source.OpenSource(path), SourceStatus::NotOpen);
    }
    // Padding after a tag and a file of a single frame are still MP3.
    std::vector<uint8_t> padded = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    padded.resize(10 + 3000, 0);
    padded.insert(padded.end(), mp3.begin(), mp3.end());
    const auto first = ReadLayer3Header(mp3);
    ASSERT_TRUE(first.has_value());
    const std::vector<uint8_t> single(mp3.begin(), mp3.begin() + first->length);
    for (const auto& bytes : {padded, single}) {
        const auto path = dir.File("y.mp3");
        test::WriteFile(path, bytes);
        EXPECT_TRUE(ClaimsFile(path));
    }
}

TEST(DecMP3, CutAndDamagedFilesEndCleanly) {
    const test::TempDir dir;
    const auto whole = test::ReadFile(Mp3("cbr_id3v23_stereo_44100.mp3"));
    // Cut in the middle: the source counts and hands out what the file holds, and says that
    // its LAME header counts more.
    const auto cut = dir.File("cut.mp3");
    test::WriteFile(cut, std::span(whole).first(whole.size() / 2));
    DecMP3 source;
    ASSERT_EQ(source.OpenSource(cut), SourceStatus::Ok);
    const int64_t counted = source.Frames();
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 22050);
    const auto half = ReadAll(source);
    EXPECT_GT(half.size(), 0u);
    EXPECT_LE(static_cast<int64_t>(half.size()), counted * 4);
    EXPECT_EQ(static_cast<int64_t>(half.size()), source.Frames() * 4); // the count found
    EXPECT_FALSE(source.Ending().cutShort); // cut before it was opened, not while read
    const auto& notes = source.Metadata().notes;
    EXPECT_TRUE(std::ranges::any_of(notes, [](const std::string& n) {
        return n.starts_with("the LAME header counts 22050 frames; the file holds");
    }));

    // Cut while read, past what the source reads ahead: the end says so, with what was held
    // and what was read.
    const auto one = test::ReadFile(Mp3("vbr_mono_22050.mp3"));
    std::vector<uint8_t> many;
    for (int i = 0; i < 100; ++i) {
        many.insert(many.end(), one.begin(), one.end());
    }
    const auto shrinking = dir.File("shrinking.mp3");
    test::WriteFile(shrinking, many);
    DecMP3 reading;
    ASSERT_EQ(reading.OpenSource(shrinking), SourceStatus::Ok);
    const int32_t held = reading.Duration();
    std::filesystem::resize_file(shrinking, many.size() / 2);
    ReadAll(reading);
    EXPECT_TRUE(reading.Ending().cutShort);
    EXPECT_EQ(reading.Ending().heldMs, held);
    EXPECT_LT(reading.Ending().readMs, held * 2 / 3);

    // Noise over the middle frames: libmpg123 resyncs; the decode keeps its length.
    auto damaged = whole;
    const auto noise = test::NoiseBytes(1500, 9);
    std::ranges::copy(noise, damaged.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const auto bad = dir.File("bad.mp3");
    test::WriteFile(bad, damaged);
    DecMP3 resynced;
    ASSERT_EQ(resynced.OpenSource(bad), SourceStatus::Ok);
    const auto decoded = ReadAll(resynced);
    EXPECT_LE(decoded.size(), 22050u * 4);

    // Reads that fail half way end the data; nothing more is claimed.
    test::FaultyFileSystem faulty;
    faulty.failReadsAfter = static_cast<int64_t>(whole.size() / 2);
    const platform::ScopedFileSystem scope(faulty);
    DecMP3 failing;
    if (failing.OpenSource(Mp3("cbr_id3v23_stereo_44100.mp3")) == SourceStatus::Ok) {
        EXPECT_LT(ReadAll(failing).size(), 22050u * 4);
        EXPECT_TRUE(failing.EndOfStream());
    }
    failing.CloseSource();
    EXPECT_EQ(faulty.opens, faulty.closes);
}

} // namespace
} // namespace sonabrix
