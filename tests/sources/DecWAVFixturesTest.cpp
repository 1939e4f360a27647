#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

#include "TestSupport.h"
#include "platform/acm/WaveFormat.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

// Reads the source to its end in pieces of `piece` bytes; the last status is returned, none when
// the reads never end.
std::optional<SourceStatus> ReadAll(DecWAV& source, std::size_t piece, std::vector<uint8_t>& out) {
    std::vector<uint8_t> buf(piece);
    for (int guard = 0; guard < 1000000; ++guard) {
        int32_t got = 0;
        const SourceStatus status = source.Read(buf, got);
        if (got > 0) {
            out.insert(out.end(), buf.begin(), buf.begin() + got);
        }
        if (status != SourceStatus::Ok) {
            return status;
        }
    }
    return std::nullopt;
}

const std::string& EffectiveTag(const test::ManifestRow& row) {
    return row["wFormatTag"] == "65534" ? row["ext_subformat"] : row["wFormatTag"];
}

bool Pcm(const test::ManifestRow& row) {
    return EffectiveTag(row) == "1";
}

bool LinearSamples(const test::ManifestRow& row) {
    return Pcm(row) || EffectiveTag(row) == "3";
}

// The data bytes a RIFX row's source hands out: each whole integer or float sample turned
// little-endian; other formats' bytes as stored.
std::vector<uint8_t> LittleEndianData(const test::ManifestRow& row, std::vector<uint8_t> data) {
    const auto width = static_cast<std::size_t>((row.Int("bits_per_sample") + 7) / 8);
    if (row["form"] != "RIFX" || !LinearSamples(row) || width < 2) {
        return data;
    }
    for (std::size_t i = 0; i + width <= data.size(); i += width) {
        std::reverse(data.begin() + static_cast<long>(i),
                     data.begin() + static_cast<long>(i + width));
    }
    return data;
}

TEST(DecWAVFixtures, EveryFixtureOpensOrIsRejectedAsTheManifestSays) {
    for (const auto& row : test::Manifest()) {
        SCOPED_TRACE(row["file"]);
        const auto path = test::Fixture(row["file"]);
        DecWAV source;
        if (row["expect"] == "reject") {
            EXPECT_EQ(source.OpenSource(path), SourceStatus::NotOpen);
            continue;
        }
        ASSERT_EQ(source.OpenSource(path), SourceStatus::Ok);
        const auto& inf = source.info();
        const auto bits = row.Int("bits_per_sample");
        // A PCM or float block align or byte rate of 0 is presented taken from the others, and
        // so is a PCM block align that is not one frame of the channels and bits.
        auto align = row.Int("block_align");
        auto avg = row.Int("avg_bytes_per_sec");
        const auto frame = row.Int("channels") * ((bits + 7) / 8);
        if (Pcm(row) && align != 0 && align != frame) {
            avg = 0;
        }
        if ((LinearSamples(row) && align == 0) || Pcm(row)) {
            align = frame;
        }
        if (LinearSamples(row) && avg == 0) {
            avg = align * row.Int("sample_rate");
        }
        const auto dataSize = row.Int("data_size");
        EXPECT_EQ(inf.samplerate(), row.Int("sample_rate"));
        EXPECT_EQ(inf.channels(), row.Int("channels"));
        EXPECT_EQ(inf.bitspersample(), bits == 0 ? 16 : bits);
        EXPECT_EQ(inf.Bitrate(), avg * 8);
        // The audio ffmpeg decodes from what the file holds, less at most the padding of the
        // last block (for MP3, the encoder's delay and padding too): about 5 frames a byte
        // of a block at most.
        const double rate = static_cast<double>(row.Int("sample_rate"));
        const double decodedMs = static_cast<double>(row.Int("frames")) / rate * 1000;
        const double blockMs = 5.0 * static_cast<double>(align) /
                               static_cast<double>(row.Int("channels")) / rate * 1000;
        EXPECT_LE(inf.Duration(), decodedMs + 1);
        EXPECT_GE(inf.Duration(), decodedMs - (LinearSamples(row) ? 1 : blockMs));
        EXPECT_EQ(inf.position(), 0);

        // The record handed out is the fmt chunk as stored, at least 18 bytes long; its fields
        // little-endian (a RIFX file's turned round), the rates as presented.
        const auto bytes = test::ReadFile(path);
        const auto fmtOffset = static_cast<std::size_t>(row.Int("fmt_offset"));
        const auto fmtSize = static_cast<std::size_t>(row.Int("fmt_size"));
        const auto record = source.WFXPointer();
        ASSERT_EQ(record.size(), std::max<std::size_t>(fmtSize, 18));
        const WAVEFORMATEX fields = ReadWaveFormat(record);
        EXPECT_EQ(fields.wFormatTag, row.Int("wFormatTag"));
        EXPECT_EQ(fields.nChannels, row.Int("channels"));
        EXPECT_EQ(fields.nSamplesPerSec, row.Int("sample_rate"));
        EXPECT_EQ(fields.nAvgBytesPerSec, avg);
        EXPECT_EQ(fields.nBlockAlign, align);
        EXPECT_EQ(fields.wBitsPerSample, bits);
        if (row["form"] != "RIFX" && align == row.Int("block_align") &&
            avg == row.Int("avg_bytes_per_sec")) {
            EXPECT_TRUE(std::equal(record.begin(), record.begin() + static_cast<long>(fmtSize),
                                   bytes.begin() + static_cast<long>(fmtOffset)));
        }

        // Reading delivers the data bytes exactly (what the file holds when it is truncated).
        const auto dataOffset = static_cast<std::size_t>(row.Int("data_offset"));
        const auto available =
            std::min<std::size_t>(static_cast<std::size_t>(dataSize), bytes.size() - dataOffset);
        std::vector<uint8_t> data;
        EXPECT_EQ(ReadAll(source, 4093, data), SourceStatus::End);
        ASSERT_EQ(data.size(), available);
        const auto stored = LittleEndianData(
            row, std::vector<uint8_t>(bytes.begin() + static_cast<long>(dataOffset),
                                      bytes.begin() + static_cast<long>(dataOffset + available)));
        EXPECT_EQ(data, stored);
        EXPECT_EQ(source.EndOfStream(), available == static_cast<std::size_t>(dataSize));
    }
}

} // namespace
} // namespace sonabrix
