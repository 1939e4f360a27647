/*
 * Checks how a container row is picked and whether the settings given for it are in range. Two
 * lookups work on one table: one takes a destination path and falls back to the first row, the
 * other takes a name and gives null when nothing matches. Both hand out rows of that table itself,
 * so the tests compare addresses. The range check answers with a text, and an empty text means
 * accepted.
 */
#include "encoders/Containers.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

#include <sonabrix/ContainerSettings.h>

namespace sonabrix {
namespace {

TEST(Containers, DestinationNamesChooseTheirRow) {
    struct Case {
        const char* destination;
        const char* container;
    };
    // Only the extension of the last path component counts, and its case does not matter. A dot in
    // a folder name, a leading dot as in .flac, an unknown extension and an empty path all lead to
    // the first row.
    const Case cases[] = {
        {"out.wav", "wav"},      {"/a/b/OUT.WAV", "wav"}, {"take.bwf", "wav"},
        {"take.rf64", "wav"},    {"noextension", "wav"},  {"dir.flac/out", "wav"},
        {"/music/.flac", "wav"}, {"out.xyz", "wav"},      {"", "wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContainerForDestination(c.destination).name, c.container) << c.destination;
    }
    EXPECT_EQ(Containers().front().name, "wav");
    EXPECT_TRUE(Containers().front().usesChosenFormat);
}

TEST(Containers, EveryRowIsNamedByItsNameAndItsExtensions) {
    for (const ContainerRow& row : Containers()) {
        ASSERT_EQ(ContainerNamed(row.name), &row);
        for (const std::string_view extension : row.extensions) {
            // The address check also demands that no two rows share an extension: the lookup gives
            // one row, so the other would fail here.
            EXPECT_EQ(&ContainerForDestination("x." + std::string(extension)), &row) << extension;
        }
        const auto writer = row.make();
        ASSERT_NE(writer, nullptr) << row.name;
        EXPECT_FALSE(writer->Extension().empty()) << row.name;
    }
    EXPECT_EQ(ContainerNamed("WAV"), &Containers().front());
    EXPECT_EQ(ContainerNamed("aiff"), nullptr);
    EXPECT_EQ(ContainerNamed(""), nullptr);
}

TEST(ContainerSettings, RangesAreChecked) {
    struct Case {
        void (*set)(ContainerSettings&);
        bool accepted;
    };
    // Both ends of the FLAC and VBR ranges are accepted. NaN compares false with any bound, so a
    // check for below the minimum or above the maximum alone would let it through.
    const Case cases[] = {
        {[](ContainerSettings&) {}, true},
        {[](ContainerSettings& s) { s.flacLevel = 0; }, true},
        {[](ContainerSettings& s) { s.flacLevel = 8; }, true},
        {[](ContainerSettings& s) { s.flacLevel = 9; }, false},
        {[](ContainerSettings& s) { s.flacLevel = -1; }, false},
        {[](ContainerSettings& s) { s.vbrQuality = -1; }, true},
        {[](ContainerSettings& s) { s.vbrQuality = 10; }, true},
        {[](ContainerSettings& s) { s.vbrQuality = 10.5; }, false},
        {[](ContainerSettings& s) { s.vbrQuality = std::numeric_limits<double>::quiet_NaN(); },
         false},
        {[](ContainerSettings& s) { s.bitrate = 128000; }, true},
        {[](ContainerSettings& s) { s.bitrate = 0; }, false},
        {[](ContainerSettings& s) { s.bitrate = 100'000'000; }, false},
        {[](ContainerSettings& s) { s.bitrateMode = static_cast<BitrateMode>(7); }, false},
        {[](ContainerSettings& s) { s.application = OpusApplication::LowDelay; }, true},
        {[](ContainerSettings& s) { s.application = static_cast<OpusApplication>(0); }, false},
    };
    for (const Case& c : cases) {
        ContainerSettings settings;
        c.set(settings);
        EXPECT_EQ(CheckContainerSettings(settings).empty(), c.accepted)
            << CheckContainerSettings(settings);
    }
    ContainerSettings level;
    level.flacLevel = 9;
    EXPECT_EQ(CheckContainerSettings(level), "FLAC level 9 is not one of 0 to 8");
    EXPECT_EQ(BitrateModeNamed("abr"), BitrateMode::ABR);
    // Mode names match by exact case, unlike container names, where WAV finds wav.
    EXPECT_EQ(BitrateModeNamed("ABR"), std::nullopt);
    EXPECT_EQ(OpusApplicationNamed("voip"), OpusApplication::Voip);
}

} // namespace
} // namespace sonabrix
