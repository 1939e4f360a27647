// A codec is its row and its registry entry: a driver made of a row alone (names, alias, grid,
// plan over an existing coder), installed after the built-in set, is listed and named by its
// alias, chosen by SetFormat, written and read back by the control, with no other list to
// extend. Were a list of the codecs kept anywhere on these paths, the new tag would miss it.
#include <gtest/gtest.h>

#include <sonabrix/Names.h>
#include <sonabrix/TagNames.h>
#include <sonabrix/cSonabrix.h>

#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "codecs/StandardDriver.h"
#include "codecs/g711/G711Conversion.h"
#include "codecs/g711/G711Tables.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// A tag no built-in codec takes, coded as A-law.
constexpr uint16_t kProbeTag = 0x0099;
constexpr std::array<uint16_t, 1> kBits = {8};

FormatInfo ProbeFormat(uint16_t tag, uint32_t rate, uint16_t bits, uint16_t channels) {
    return {SampleRecord(tag, rate, channels, bits), SampleFormatName(rate, bits, channels)};
}

std::optional<WAVEFORMATEX> ProbeRecord(std::span<const uint8_t> record) {
    if (record.size() < kWaveFormatSize) {
        return std::nullopt;
    }
    const WAVEFORMATEX w = ReadWaveFormat(record);
    if (w.wFormatTag != kProbeTag || w.wBitsPerSample != 8 || w.nChannels == 0 ||
        w.nBlockAlign != w.nChannels || w.nSamplesPerSec == 0) {
        return std::nullopt;
    }
    return w;
}

ConversionPlan Coder(G711Conversion::Direction direction, uint16_t channels) {
    return [direction, channels](const StreamSettings&) {
        return DriverConversion(
            std::make_unique<G711Conversion>(g711::Law::ALaw, direction, channels));
    };
}

ConversionPlan ProbePlan(std::span<const uint8_t> source, std::span<const uint8_t> destination) {
    if (const auto from = ProbeRecord(source)) {
        return IsPcm16(destination, from->nSamplesPerSec, from->nChannels)
                   ? Coder(G711Conversion::Direction::Expand, from->nChannels)
                   : ConversionPlan{};
    }
    const auto to = ProbeRecord(destination);
    return to && IsPcm16(source, to->nSamplesPerSec, to->nChannels)
               ? Coder(G711Conversion::Direction::Compress, to->nChannels)
               : ConversionPlan{};
}

std::shared_ptr<const AcmDriver> MakeProbeDriver() {
    return std::make_shared<const StandardDriver>(CodecRow{
        .texts = {.shortName = "Probe",
                  .longName = "Probe codec",
                  .copyright = kSonabrixCopyright,
                  .licensing = kSonabrixLicence,
                  .features = "A-law under a tag of its own."},
        .tags = {{kProbeTag, "Probe Law", "probe", kWaveFormatSize}},
        .grid = {kCodecRates, kBits, kMonoAndStereo, ProbeFormat},
        .plan = ProbePlan,
    });
}

struct Endings : cSonabrixEvents {
    std::vector<std::string> seen;
    void Done() override { seen.emplace_back("Done"); }
    void Error(int32_t number, const std::string& text) override {
        seen.push_back("Error " + std::to_string(number) + " " + text);
    }
};

TEST(RowOnlyCodec, IsListedNamedWrittenAndReadWithNoOtherList) {
    auto drivers = MakeBuiltInDrivers();
    drivers.push_back(MakeProbeDriver());
    ScopedDriverSet scope(std::move(drivers));

    cSonabrix control;
    Endings endings;
    control.Advise(endings);
    control.Init();
    const auto tags = ListedTags(control.ListedFormats());
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.back(), (TagName{"Probe Law", "probe"}));
    EXPECT_EQ(TagNamed(tags, "PROBE"), tags.back());

    const test::TempDir dir;
    const auto source = test::PcmWav(8000, 1, 16, 0.25);
    test::WriteFile(dir.File("in.wav"), source);
    control.SetFormat("Probe Law", "8.000 kHz, 8 Bit, Mono");
    control.SourceFile(dir.File("in.wav"));
    control.Destination(dir.File("probe.wav"));
    ASSERT_EQ(control.ConvertX(), 0);
    const auto written = test::ReadFile(dir.File("probe.wav"));
    ASSERT_GE(written.size(), 22u);
    EXPECT_EQ(ReadLE16(written, 20), kProbeTag);

    // Read back through the catalogue's identification and the row's decoding: each sample as
    // A-law leaves it.
    control.SetFormat("PCM", "8.000 kHz, 16 Bit, Mono");
    control.SourceFile(dir.File("probe.wav"));
    control.Destination(dir.File("back.wav"));
    ASSERT_EQ(control.ConvertX(), 0);
    const auto pcm = test::DataOf(dir.File("in.wav"));
    const auto back = test::DataOf(dir.File("back.wav"));
    ASSERT_EQ(back.size(), pcm.size());
    for (std::size_t at = 0; at + 2 <= pcm.size(); at += 2) {
        const auto sample = static_cast<int16_t>(ReadLE16(pcm, at));
        ASSERT_EQ(static_cast<int16_t>(ReadLE16(back, at)),
                  g711::Expand(g711::Law::ALaw, g711::Compress(g711::Law::ALaw, sample)))
            << "at byte " << at;
    }
    EXPECT_EQ(endings.seen, (std::vector<std::string>{"Done", "Done"}));
}

} // namespace
} // namespace sonabrix
