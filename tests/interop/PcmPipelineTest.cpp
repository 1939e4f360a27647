/*
 * Runs PCM wave fixtures through the decoder, converter and writer, then checks that the samples
 * arrive unaltered. The converter pulls from the opened source, and its output rate, channels and
 * depth set up the writer, which in turn fixes the chunk size. Each result is judged twice: its
 * data chunk against the fixture's bytes, and its header against what ffprobe and soxi report.
 */
#include <gtest/gtest.h>
#include <utility>

#include "TestSupport.h"
#include "WavFiles.h"
#include "encoders/EncWAV.h"
#include "engine/cPCM.h"
#include "platform/Bytes.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

// Moves a source through the converter into the writer the way a run does: chunks of the size
// the writer asks for, until the converter reports the end.
void Pipe(const std::shared_ptr<DecWAV>& source, EncWAV& writer, const std::string& dst) {
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
    int32_t chunk = 0;
    ASSERT_EQ(writer.Init(dst, pcm.OutputSamplerate(), pcm.OutputChannels(),
                          pcm.OutputBitsPerSample(), chunk),
              WriterStatus::Ok);
    ASSERT_EQ(chunk, 8000);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(chunk));
    // The bound keeps a converter that never reports its end from hanging the test.
    for (int guard = 0; guard < 1000000; ++guard) {
        int32_t got = 0;
        pcm.GetSamples(buffer, got);
        // The end is read before encoding but acted on after it, because the last call can deliver
        // bytes and the end together.
        const bool end = pcm.EndOfStream();
        if (got > 0) {
            ASSERT_EQ(writer.Encode(std::span(buffer).first(static_cast<std::size_t>(got))),
                      WriterStatus::Ok);
        }
        if (end) {
            break;
        }
    }
    source->CloseSource();
    pcm.CloseConverter();
    writer.DeInit();
}

TEST(PcmPipeline, PcmFixturesComeOutByteForByteAndOtherToolsAgree) {
    test::TempDir dir;
    int checked = 0;
    for (const auto& row : test::Manifest()) {
        if (row["expect"] != "accept" || row["wFormatTag"] != "1" ||
            (row["bits_per_sample"] != "8" && row["bits_per_sample"] != "16")) {
            continue;
        }
        SCOPED_TRACE(row["file"]);
        const auto srcPath = test::Fixture(row["file"]);
        auto source = std::make_shared<DecWAV>();
        ASSERT_EQ(source->OpenSource(srcPath), SourceStatus::Ok);
        EncWAV writer;
        // The first 16 bytes are the format fields up to the bits per sample, without the
        // extra-size field.
        writer.SetFormat(source->WFXPointer().first(16), "same", "PCM");
        const auto dst = dir.File("out.wav");
        Pipe(source, writer, dst);

        const auto in = test::ReadFile(srcPath);
        const auto out = test::ReadFile(dst);
        const auto inData = static_cast<std::size_t>(row.Int("data_offset"));
        // A fixture may declare more data than it holds: with data at 44 in a 1044-byte file, a
        // declared 4000 becomes 1000. The offset must lie inside the file, as the subtraction is
        // unsigned.
        const auto size =
            std::min(static_cast<std::size_t>(row.Int("data_size")), in.size() - inData);
        const test::ChunkLocation data = test::FindChunk(dst, "data");
        ASSERT_EQ(data.size, size);
        // std::equal below gets no end for the output, so its length must be proven first.
        ASSERT_GE(out.size(), static_cast<std::size_t>(data.offset) + size);
        // The output is little-endian: a RIFX file's 16-bit samples come out turned round.
        std::vector<uint8_t> samples(in.begin() + static_cast<long>(inData),
                                     in.begin() + static_cast<long>(inData + size));
        if (row["form"] == "RIFX" && row["bits_per_sample"] == "16") {
            // An odd last byte has no partner and stays as it is.
            for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
                std::swap(samples[i], samples[i + 1]);
            }
        }
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin() + data.offset));

        // The block align as the source presents it (a stored 0 is taken from the others).
        const auto frames = size / ReadLE16(source->WFXPointer(), 12);
        // With 1000 bytes and a block align of 4, both tools must report 250 frames; for no frames
        // ffprobe prints N/A where soxi prints 0.
        EXPECT_EQ(test::CommandOutput("ffprobe -v error -show_entries "
                                      "stream=sample_rate,channels,duration_ts -of csv=p=0 " +
                                      dst),
                  row["sample_rate"] + "," + row["channels"] + "," +
                      (frames == 0 ? "N/A" : std::to_string(frames)) + "\n");
        EXPECT_EQ(test::CommandOutput("soxi -r " + dst), row["sample_rate"] + "\n");
        EXPECT_EQ(test::CommandOutput("soxi -c " + dst), row["channels"] + "\n");
        EXPECT_EQ(test::CommandOutput("soxi -s " + dst), std::to_string(frames) + "\n");
        ++checked;
    }
    // Without a minimum, a manifest whose rows were all skipped would pass.
    EXPECT_GE(checked, 10);
}

} // namespace
} // namespace sonabrix
