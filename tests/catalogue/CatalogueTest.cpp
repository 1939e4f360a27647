/*
 * Checks how a Catalogue turns the installed drivers into lists of drivers, tags and formats, and
 * how a format is picked from them by name. Each test installs drivers through a ScopedDriverSet,
 * calls Refresh or FindFormatByName, and then reads the lists or the selection. Refresh takes in
 * the drivers; a driver's formats are asked for only when its tags are first read. That listing is
 * shared between catalogues with the same driver set and query, while query, search names and
 * selection belong to each catalogue alone.
 */
#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>
#include <thread>

#include <sonabrix/Names.h>

#include "FakeDrivers.h"
#include "catalogue/SourceFormat.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using test::EnumFailure;
using test::FakeRecord;
using test::MakeFakeDriver;
using Drivers = std::vector<std::shared_ptr<const AcmDriver>>;

// A long name that lets a driver keep its tags named PCM. The fakes that are to offer PCM need it,
// or their tag would be dropped.
constexpr const char* kSystemPcm = "Microsoft PCM Converter";

// A name area's text: the name followed by NULs up to the area's size.
std::string Area(const std::string& name, std::size_t size) {
    // The name must not be longer than the area: the subtraction is unsigned and would wrap.
    // Area("PCM", 128) is three letters and 125 NULs.
    return name + std::string(size - name.size(), '\0');
}

// Each driver as "<id|-> <open|-> [tag:formats ...]"; a driver without an id must have all-zero
// details.
std::vector<std::string> Describe(const Catalogue& catalogue) {
    // Reading the tags lists a driver that hasn't been listed yet, so a test that counts format
    // requests must allow for this function.
    std::vector<std::string> out;
    for (int i = 0; i < catalogue.DriverCount(); ++i) {
        const DriverEntry& d = catalogue.DriverList()[static_cast<std::size_t>(i)];
        if (d.DriverId == 0) {
            EXPECT_EQ(d.DriverDetails.cbStruct, 0u);
            EXPECT_EQ(d.DriverDetails.fdwSupport, 0u);
            EXPECT_EQ(d.DriverDetails.cFormatTags, 0u);
            EXPECT_EQ(AreaText(d.DriverDetails.szLongName), Area("", 128));
        }
        // Opened is read before the tags are asked for, so it shows what Refresh alone has found
        // out.
        std::string s = std::string(d.DriverId ? "id" : "-") + (d.Opened ? " open [" : " - [");
        for (const TagEntry& t : d.TagList()) {
            // A space goes before every tag but the first, which follows the bracket: "id open
            // [B:2 A:1]".
            s += (s.back() == '[' ? "" : " ") + TrimAtNul(AreaText(t.TagDetails.szFormatTag)) +
                 ":" + std::to_string(t.FormatCount);
        }
        out.push_back(s + "]");
    }
    return out;
}

class CatalogueTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each one starts with an empty query, search
    // and selection.
    Catalogue catalogue;
};

TEST_F(CatalogueTest, RecordsHoldWhatTheServiceReported) {
    // Two extra bytes behind the header, so that the two records differ in length and a fixed
    // record size would show.
    const std::vector<uint8_t> extra{0xF9, 0x01};
    const auto stereo = FakeRecord(0x11, 2, 22050, 4, extra);
    const auto mono = FakeRecord(0x11, 1, 8000, 4);
    const auto driver = MakeFakeDriver("Fake ADPCM codec", {{0x11,
                                                             "IMA ADPCM",
                                                             {{stereo, "22.050 kHz, 4 Bit, Stereo"},
                                                              {mono, "8.000 kHz, 4 Bit, Mono"}}}});
    driver->texts.features = "Compresses speech";
    // Installed before Refresh and in force until the end of the scope.
    ScopedDriverSet set(Drivers{driver});
    ASSERT_TRUE(catalogue.Refresh());

    ASSERT_EQ(catalogue.DriverCount(), 1);
    ASSERT_EQ(catalogue.DriverList().size(), 1u);
    const DriverEntry& d = catalogue.DriverList()[0];
    // The id is the registry's own, so an entry can be traced back to its driver.
    EXPECT_EQ(d.DriverId, InstalledDrivers()[0].id);
    EXPECT_TRUE(d.Opened);
    EXPECT_EQ(d.DriverDetails.cbStruct, sizeof(ACMDRIVERDETAILSA));
    // Compares the whole area and not just the name, so stray bytes behind the NUL would fail.
    EXPECT_EQ(AreaText(d.DriverDetails.szLongName), Area("Fake ADPCM codec", 128));
    EXPECT_EQ(AreaText(d.DriverDetails.szFeatures), Area("Compresses speech", 512));

    ASSERT_EQ(d.TagList().size(), 1u);
    const TagEntry& t = d.TagList()[0];
    EXPECT_EQ(t.TagDetails.dwFormatTagIndex, 0u);
    EXPECT_EQ(t.TagDetails.dwFormatTag, 0x11u);
    // The 18 bytes of WAVEFORMATEX and the two extra bytes of the stereo record: the size has to
    // hold the tag's longest record.
    EXPECT_EQ(t.TagDetails.cbFormatSize, 20u);
    EXPECT_EQ(t.TagDetails.cStandardFormats, 2u);
    EXPECT_EQ(AreaText(t.TagDetails.szFormatTag), Area("IMA ADPCM", kTagNameChars));

    ASSERT_EQ(t.FormatCount, 2);
    ASSERT_EQ(t.FormatList.size(), 2u);
    // In the order the driver offers them, which the list must keep, as the loop compares by
    // index.
    const std::vector<std::pair<const std::vector<uint8_t>*, std::string>> expected{
        {&stereo, "22.050 kHz, 4 Bit, Stereo"}, {&mono, "8.000 kHz, 4 Bit, Mono"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const FormatEntry& f = t.FormatList[i];
        const auto& record = *expected[i].first;
        EXPECT_EQ(f.FormatDetails.dwFormatIndex, i);
        EXPECT_EQ(f.FormatDetails.dwFormatTag, 0x11u);
        // The full length of the record with its extra bytes, though FormatHeader holds only the
        // fixed fields.
        EXPECT_EQ(f.FormatDetails.cbwfx, record.size());
        // The entry keeps no pointer to the record; its values are read from FormatHeader.
        EXPECT_EQ(f.FormatDetails.pwfx, nullptr);
        EXPECT_EQ(AreaText(f.FormatDetails.szFormat), Area(expected[i].second, 128));
        // Decodes the driver's bytes separately, so each header field is compared with what was
        // offered.
        const WAVEFORMATEX w = ReadWaveFormat(record);
        EXPECT_EQ(f.FormatHeader.wFormatTag, w.wFormatTag);
        EXPECT_EQ(f.FormatHeader.nChannels, w.nChannels);
        EXPECT_EQ(f.FormatHeader.nSamplesPerSec, w.nSamplesPerSec);
        EXPECT_EQ(f.FormatHeader.nAvgBytesPerSec, w.nAvgBytesPerSec);
        EXPECT_EQ(f.FormatHeader.nBlockAlign, w.nBlockAlign);
        EXPECT_EQ(f.FormatHeader.wBitsPerSample, w.wBitsPerSample);
        EXPECT_EQ(f.FormatHeader.cbSize, w.cbSize);
    }
}

// A driver that counts how often its formats are asked for.
class CountingDriver final : public test::FakeDriver {
public:
    // Mutable because Formats is const and still has to count.
    mutable int formatRequests = 0;
    MMRESULT Formats(uint16_t tag, std::vector<FormatInfo>& out) const override {
        ++formatRequests;
        return FakeDriver::Formats(tag, out);
    }
};

TEST_F(CatalogueTest, ADriverIsListedOnlyWhenItsTagsAreAskedForAndThenOnce) {
    // Both drivers offer one tag with one format, so every listing of a driver adds exactly one
    // request.
    const auto driver = [](const std::string& name, uint16_t tag, const std::string& tagName) {
        auto d = std::make_shared<CountingDriver>();
        d->texts.longName = name;
        d->tags = {{tag, tagName, {{FakeRecord(tag), "8.000 kHz, 16 Bit, Mono"}}}};
        return d;
    };
    const auto pcm = driver(kSystemPcm, 1, "PCM");
    const auto ima = driver("Fake ADPCM codec", 0x11, "IMA ADPCM");
    ScopedDriverSet set(Drivers{pcm, ima});
    ASSERT_TRUE(catalogue.Refresh());
    ASSERT_EQ(catalogue.DriverCount(), 2);
    // Refresh knows both drivers but hasn't asked either for a format.
    EXPECT_EQ(pcm->formatRequests + ima->formatRequests, 0);
    // A PCM source's tag: the PCM driver is listed, the other is not.
    ASSERT_EQ(FindSourceTag(catalogue, 1).value_or(SourceTag{}).name, "PCM");
    EXPECT_EQ(pcm->formatRequests, 1);
    EXPECT_EQ(ima->formatRequests, 0);
    // Now the second driver is listed. The first keeps its count of 1, as checked at the end.
    ASSERT_EQ(FindSourceTag(catalogue, 0x11).value_or(SourceTag{}).name, "IMA ADPCM");
    EXPECT_EQ(ima->formatRequests, 1);
    // Every later look, from this catalogue or a new one under the same query, is a lookup.
    Catalogue other;
    ASSERT_TRUE(other.Refresh());
    EXPECT_EQ(FindSourceTag(other, 0x11).value_or(SourceTag{}).name, "IMA ADPCM");
    // Describe reads the tags of every driver, the widest look there is, and the counts below
    // still stay at 1.
    EXPECT_EQ(Describe(other),
              (std::vector<std::string>{"id open [PCM:1]", "id open [IMA ADPCM:1]"}));
    EXPECT_EQ(pcm->formatRequests, 1);
    EXPECT_EQ(ima->formatRequests, 1);
}

TEST_F(CatalogueTest, FailingDriversStayListedWithWhatCouldBeGathered) {
    // The rate has a default because most cases only care about the tag.
    const auto rec = [](uint16_t tag, uint32_t rate = 8000) { return FakeRecord(tag, 1, rate); };
    // enumerated is what Refresh must return, and described is what must be listed after it, even
    // when it returns false.
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<test::FakeDriver>> drivers;
        bool enumerated;
        std::vector<std::string> described;
    };
    std::vector<Case> cases;
    {
        auto d = MakeFakeDriver(
            kSystemPcm, {{1, "PCM", {{rec(1), "a"}}}, {0x31, "GSM 6.10", {{rec(0x31), "b"}}}});
        // Without details there is no long name to compare, so the PCM tag goes the way of any
        // other driver's. The driver can still be opened and keeps its GSM tag.
        d->detailsResult = MMSYSERR_ERROR;
        cases.push_back({"details fail: no id, no long name, so no PCM tag",
                         {d},
                         true,
                         {"- open [GSM 6.10:1]"}});
    }
    {
        auto d = MakeFakeDriver("Fake codec", {{0x31, "GSM 6.10", {{rec(0x31), "b"}}}});
        // The first driver keeps its id but has no tags. The second, of the same name, shows that
        // the failure stays with the driver it happened to.
        d->openResult = MMSYSERR_NOMEM;
        cases.push_back(
            {"open fails: no tags",
             {d, MakeFakeDriver("Fake codec", {{0x31, "GSM 6.10", {{rec(0x31), "b"}}}})},
             true,
             {"id - []", "id open [GSM 6.10:1]"}});
    }
    {
        auto d = MakeFakeDriver(
            "Fake codec",
            {{2, "A", {{rec(2), "a"}}}, {3, "B", {{rec(3), "b"}}}, {4, "C", {{rec(4), "c"}}}});
        // Fails after one tag: A is kept, while B and C are never reached.
        d->tagFailure = EnumFailure{MMSYSERR_ERROR, 1};
        cases.push_back({"tag enumeration fails after one tag", {d}, true, {"id open [A:1]"}});
    }
    {
        test::FakeTag failing{
            2, "A", {{rec(2, 8000), "a1"}, {rec(2, 11025), "a2"}, {rec(2, 22050), "a3"}}};
        // The failure comes in the second tag: B before it keeps both formats, and A keeps the one
        // it had delivered.
        failing.formatFailure = EnumFailure{MMSYSERR_NOMEM, 1};
        auto d = MakeFakeDriver("Fake codec",
                                {{3, "B", {{rec(3, 8000), "b1"}, {rec(3, 11025), "b2"}}}, failing});
        cases.push_back(
            {"format enumeration fails after one format", {d}, true, {"id open [B:2 A:1]"}});
    }
    // The second record says 0x51 under tag 0x50, so only the first counts.
    cases.push_back({"a format whose record names another tag is skipped",
                     {MakeFakeDriver("Fake codec",
                                     {{0x50, "X", {{rec(0x50), "own"}, {rec(0x51), "foreign"}}}})},
                     true,
                     {"id open [X:1]"}});
    {
        auto failing = MakeFakeDriver("Fake codec", {{2, "B", {{rec(2), "b"}}}});
        // Ends the walk over the drivers: A stays listed, the failing one and C behind it don't
        // appear, and Refresh returns false. This is the one case here where it does.
        failing->enumStatus = MMSYSERR_ERROR;
        cases.push_back({"driver enumeration fails: earlier drivers stay",
                         {MakeFakeDriver("Fake codec", {{2, "A", {{rec(2), "a"}}}}), failing,
                          MakeFakeDriver("Fake codec", {{2, "C", {{rec(2), "c"}}}})},
                         false,
                         {"id open [A:1]"}});
    }
    // All cases share one catalogue, so each also shows that nothing of the case before it
    // remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built from two iterators because a vector of FakeDriver pointers doesn't convert to one
        // of AcmDriver pointers.
        ScopedDriverSet set(Drivers(c.drivers.begin(), c.drivers.end()));
        EXPECT_EQ(catalogue.Refresh(), c.enumerated);
        EXPECT_EQ(Describe(catalogue), c.described);
    }
}

TEST_F(CatalogueTest, PcmNamedTagsAreKeptOnlyUnderTheSystemPcmDriver) {
    // The rule, as the rows show it: a tag whose name starts with "PCM" needs a driver whose long
    // name contains "Microsoft PCM". Both comparisons heed upper and lower case, so "pcm" passes
    // under any driver, while "microsoft pcm converter" doesn't count as the system's. "PC" and "
    // PCM" don't start with the three letters and are kept.
    const struct {
        const char* longName;
        const char* tagName;
        bool kept;
    } cases[] = {
        {kSystemPcm, "PCM", true},
        {"Fake codec", "PCM", false},
        {"Fake codec", "PCM Extra", false},
        {"A Microsoft PCM clone", "PCMX", true},
        {"microsoft pcm converter", "PCM", false},
        {"Fake codec", "pcm", true},
        {"Fake codec", "Pcm", true},
        {"Fake codec", "PC", true},
        {"Fake codec", " PCM", true},
        {"Fake codec", "IMA ADPCM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.longName) + " / " + c.tagName);
        ScopedDriverSet set(
            Drivers{MakeFakeDriver(c.longName, {{1, c.tagName, {{FakeRecord(1), "f"}}}})});
        ASSERT_TRUE(catalogue.Refresh());
        ASSERT_EQ(catalogue.DriverCount(), 1);
        // The driver stays in the list when its tag is dropped; only the tag list is empty.
        EXPECT_EQ(catalogue.DriverList()[0].TagList().size(), c.kept ? 1u : 0u);
    }
}

TEST_F(CatalogueTest, FormatQueryRestrictsTheFormatsEnumerated) {
    const auto driver =
        MakeFakeDriver(kSystemPcm, {{1,
                                     "PCM",
                                     {{FakeRecord(1, 1, 8000, 8), "8k mono 8"},
                                      {FakeRecord(1, 2, 8000, 16), "8k stereo 16"},
                                      {FakeRecord(1, 2, 44100, 16), "44k stereo 16"},
                                      {FakeRecord(1, 1, 44100, 16), "44k mono 16"}}}});
    ScopedDriverSet set(Drivers{driver});
    // A value counts only when its flag is set: the first row asks for 44.1 kHz stereo without
    // flags and gets all four formats. With several flags all must agree. Only the low 16 bits of
    // tag and bits count: 0x10008 is read as 8 and 0x10001 as 1.
    const struct {
        FormatQueryRecord query;
        std::vector<std::string> formats;
    } cases[] = {
        {{1, 44100, 2, 16, 0}, {"8k mono 8", "8k stereo 16", "44k stereo 16", "44k mono 16"}},
        {{1, 44100, 2, 16, ACM_FORMATENUMF_NCHANNELS}, {"8k stereo 16", "44k stereo 16"}},
        {{1, 44100, 2, 16, ACM_FORMATENUMF_NCHANNELS | ACM_FORMATENUMF_NSAMPLESPERSEC},
         {"44k stereo 16"}},
        {{1, 8000, 1, 0x10008, ACM_FORMATENUMF_WBITSPERSAMPLE}, {"8k mono 8"}},
        {{0x10001, 0, 0, 0, ACM_FORMATENUMF_WFORMATTAG},
         {"8k mono 8", "8k stereo 16", "44k stereo 16", "44k mono 16"}},
        {{2, 44100, 2, 16, ACM_FORMATENUMF_WFORMATTAG}, {}},
        {{1, 44100, 2, 16, ACM_FORMATENUMF_HARDWARE}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.QueryFlags);
        // Set before Refresh, which applies the query; changing it alone doesn't alter a list
        // already made.
        catalogue.FormatQuery() = c.query;
        ASSERT_TRUE(catalogue.Refresh());
        // The tag stays listed even when the query leaves it no format, as in the last two rows.
        ASSERT_EQ(catalogue.DriverList().at(0).TagList().size(), 1u);
        const TagEntry& tag = catalogue.DriverList()[0].TagList()[0];
        std::vector<std::string> names;
        for (int i = 0; i < tag.FormatCount; ++i) {
            names.push_back(TrimAtNul(
                AreaText(tag.FormatList[static_cast<std::size_t>(i)].FormatDetails.szFormat)));
        }
        EXPECT_EQ(names, c.formats);
        // Refresh must leave the caller's query as it was.
        EXPECT_EQ(catalogue.FormatQuery().QueryFlags, c.query.QueryFlags);
    }
}

// The last format whose name contains the searched text, unless one is named exactly so; a tag
// named exactly is the only one searched.
TEST_F(CatalogueTest, NameMatchPicksTheLastMatchingFormat) {
    // Every record differs from the others, so the selected bytes tell which format was picked.
    const auto pcmStereo = FakeRecord(1, 2, 44100, 16);
    const auto pcmMono = FakeRecord(1, 1, 44100, 16);
    const std::vector<uint8_t> extra{0xF9, 0x01};
    const auto imaStereo8 = FakeRecord(0x11, 2, 8000, 4, extra);
    const auto imaStereo48 = FakeRecord(0x11, 2, 48000, 4, extra);
    const auto imaStereo44 = FakeRecord(0x11, 2, 44100, 4, extra);
    const auto imaStereo22 = FakeRecord(0x11, 2, 22050, 4, extra);
    ScopedDriverSet set(
        Drivers{MakeFakeDriver(kSystemPcm, {{1,
                                             "PCM",
                                             {{pcmStereo, "44.100 kHz, 16 Bit, Stereo"},
                                              {pcmMono, "44.100 kHz, 16 Bit, Mono"}}}}),
                MakeFakeDriver("Fake codec", {{0x11,
                                               "IMA ADPCM",
                                               {{imaStereo8, "8.000 kHz, 4 Bit, Stereo"},
                                                {imaStereo48, "48.000 kHz, 4 Bit, Stereo"},
                                                {imaStereo44, "44.100 kHz, 4 Bit, Stereo"},
                                                {imaStereo22, "22.050 kHz, 4 Bit, Stereo"}}}})});
    // No driver offers these bytes, so finding them afterwards means that nothing was selected.
    const std::vector<uint8_t> before{7, 7, 7};
    // NULs in a search text count as characters, and a match must fit inside the 128-wide name
    // area. "ADPCM" starts at offset 4 of "IMA ADPCM", so with 119 NULs it ends at 4 + 124 = 128
    // and fits; one more NUL overruns. "Mono" starts at offset 20 of its format name, so 20 + 4 +
    // 104 = 128 is the limit there. "8.000 kHz" is also part of "48.000 kHz", which comes later
    // and wins. An empty text selects nothing.
    const struct {
        std::string tagName;
        std::string formatName;
        const std::vector<uint8_t>* selected; // nullptr: left as it was
    } cases[] = {
        {"PCM", "44.100 kHz, 16 Bit, Stereo", &pcmStereo},
        {"PCM", "Mono", &pcmMono},
        // A tag named exactly: "IMA ADPCM" contains "PCM" too, and comes later, but takes no
        // part; a part of the names searches both, and the last match wins.
        {"PCM", "Stereo", &pcmStereo},
        {"PCM" + std::string(125, '\0'), "Stereo", &pcmStereo},
        {"CM", "Stereo", &imaStereo22},
        {"PCM", "4 Bit", nullptr},
        {"CM", "4 Bit, Stereo", &imaStereo22},
        {"ADPCM", "44.100", &imaStereo44},
        {"ADPCM", "8.000 kHz, 4 Bit, Stereo", &imaStereo8}, // exact, though 48 kHz contains it
        {"ADPCM", "8.000 kHz", &imaStereo48},
        {"ADPCM" + std::string(119, '\0'), "Stereo", &imaStereo22}, // the name area is 128 wide
        {"ADPCM" + std::string(120, '\0'), "Stereo", nullptr},
        {"PCM", "Mono" + std::string(104, '\0'), &pcmMono},
        {"PCM", "Mono" + std::string(105, '\0'), nullptr},
        {"pcm", "Stereo", nullptr},
        {"PCM", "stereo", nullptr},
        {"", "Stereo", nullptr},
        {"PCM", "", nullptr},
        {"GSM", "Mono", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagName + " / " + c.formatName);
        // Reset for every row, or the pick of the row before could pass for this one's.
        catalogue.SelectedFormat() = {before, 3};
        // True even when nothing matches: the return value doesn't tell whether a format was
        // found, only the selection does.
        EXPECT_TRUE(catalogue.FindFormatByName(c.tagName, c.formatName));
        // The search texts are kept as given, NULs included, for the next rebuild.
        EXPECT_EQ(catalogue.SearchTagName(), c.tagName);
        EXPECT_EQ(catalogue.SearchFormatName(), c.formatName);
        const auto& want = c.selected ? *c.selected : before;
        EXPECT_EQ(catalogue.SelectedFormat().SelectedBytes, want);
        // The length is held apart from the bytes and must always agree with them.
        EXPECT_EQ(catalogue.SelectedFormat().SelectedLength, static_cast<int32_t>(want.size()));
        EXPECT_EQ(catalogue.DriverCount(), 2);
    }
}

TEST_F(CatalogueTest, EveryRebuildRepeatsTheNameMatchOnANewCatalogue) {
    // The same names with different rates, so the bytes show which driver set a pick came from.
    const auto first = FakeRecord(0x31, 1, 8000, 0);
    const auto second = FakeRecord(0x31, 1, 22050, 0);
    const auto gsm = [](const std::vector<uint8_t>& record) {
        return Drivers{MakeFakeDriver("Fake codec", {{0x31, "GSM 6.10", {{record, "Mono"}}}})};
    };
    ScopedDriverSet outer(gsm(first));
    // No Refresh comes before it: the search builds the catalogue itself.
    ASSERT_TRUE(catalogue.FindFormatByName("GSM", "Mono"));
    EXPECT_EQ(catalogue.SelectedFormat().SelectedBytes, first);
    {
        // Takes the place of the outer set until the block ends.
        ScopedDriverSet inner(gsm(second));
        // Nothing is searched by name here; Refresh repeats the stored search for "GSM" and "Mono"
        // and finds the new record.
        ASSERT_TRUE(catalogue.Refresh());
        EXPECT_EQ(catalogue.SelectedFormat().SelectedBytes, second);
    }
    // A catalogue that no longer offers a match leaves the last pick, and none of the old
    // catalogue survives the rebuild.
    ScopedDriverSet other(
        Drivers{MakeFakeDriver("Fake codec", {{6, "CCITT A-Law", {{FakeRecord(6), "Mono"}}}}),
                MakeFakeDriver("Fake codec", {})});
    ASSERT_TRUE(catalogue.Refresh());
    // The new tag doesn't contain "GSM", so although a format is named "Mono" the pick stays with
    // the second record.
    EXPECT_EQ(catalogue.SelectedFormat().SelectedBytes, second);
    EXPECT_EQ(Describe(catalogue),
              (std::vector<std::string>{"id open [CCITT A-Law:1]", "id open []"}));
}

// A whole name in the format names' pattern reaches a format no driver lists; any other name
// keeps the substring search and the selection before it.
TEST_F(CatalogueTest, AFormatNameNotListedIsMadeFromItsFields) {
    // Builds the record expected for a made format. 22222 Hz, 16 bits, mono gives a block of 2
    // bytes and 44444 bytes per second; 12345 Hz, 32 bits, stereo gives 8 and 98760.
    const auto record = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
        WAVEFORMATEX w;
        w.wFormatTag = tag;
        w.nChannels = channels;
        w.nSamplesPerSec = rate;
        // Must be set before the bytes per second, which are worked out from it.
        w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
        w.nAvgBytesPerSec = rate * w.nBlockAlign;
        w.wBitsPerSample = bits;
        return MakeWaveFormatRecord(w);
    };
    const std::vector<uint8_t> before{7, 7, 7};
    // The rate is read as kHz with three decimals, so "22.222" is 22222 Hz, and "22.2" doesn't fit
    // the pattern. The GSM row fits it, but no record is made for that tag; an unknown tag has
    // nothing to make one for.
    const struct {
        std::string tagName;
        std::string formatName;
        std::optional<std::vector<uint8_t>> made; // nothing: the selection stays
    } cases[] = {
        {"PCM", "22.222 kHz, 16 Bit, Mono", record(WAVE_FORMAT_PCM, 1, 22222, 16)},
        {"PCM", "1.000 kHz, 8 Bit, Stereo", record(WAVE_FORMAT_PCM, 2, 1000, 8)},
        {"IEEE Float", "12.345 kHz, 32 Bit, Stereo", record(WAVE_FORMAT_IEEE_FLOAT, 2, 12345, 32)},
        {"PCM", "22.222 kHz, 16 Bit, Stereo ", std::nullopt}, // not a whole name
        {"PCM", "22.2 kHz, 16 Bit, Mono", std::nullopt},
        {"PCM", "22.222 kHz, 16 Bit, 2 Channels", std::nullopt}, // stereo has its own name
        {"GSM 6.10", "8.001 kHz, 0 Bit, Mono", std::nullopt},
        {"No such tag", "22.222 kHz, 16 Bit, Mono", std::nullopt},
    };
    // The built-in drivers and not fakes, so the names are matched against the formats really
    // offered.
    ScopedDriverSet set(MakeBuiltInDrivers());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagName + " / " + c.formatName);
        catalogue.SelectedFormat() = {before, 3};
        // Succeeds for the refused names as well, so only the selection below tells them apart.
        ASSERT_TRUE(catalogue.FindFormatByName(c.tagName, c.formatName));
        EXPECT_EQ(catalogue.SelectedFormat().SelectedBytes, c.made.value_or(before));
    }
}

// What the drivers offer is listed once per driver set and query, and shared; a new driver set
// is listed anew.
TEST_F(CatalogueTest, CataloguesShareOneListingPerDriverSetAndQuery) {
    ScopedDriverSet set(
        Drivers{MakeFakeDriver("Fake codec", {{0x31, "GSM 6.10", {{FakeRecord(0x31), "Mono"}}}})});
    // Has the same query as the fixture's catalogue, so the two may share a listing.
    Catalogue second;
    ASSERT_TRUE(catalogue.Refresh());
    ASSERT_TRUE(second.Refresh());
    // Compares addresses, not contents: both must return the very same list.
    EXPECT_EQ(&catalogue.DriverList(), &second.DriverList());
    // A different query needs a list of its own, and the first catalogue must keep the one it has.
    second.FormatQuery() = {1, 44100, 2, 16, ACM_FORMATENUMF_NCHANNELS};
    ASSERT_TRUE(second.Refresh());
    EXPECT_NE(&catalogue.DriverList(), &second.DriverList());
    {
        ScopedDriverSet other(Drivers{MakeFakeDriver("Other codec", {})});
        // The query is unchanged, so only the new driver set can have caused the new listing.
        ASSERT_TRUE(catalogue.Refresh());
        EXPECT_EQ(Describe(catalogue), std::vector<std::string>{"id open []"});
    }
    // The block's end has put the earlier set back, and Refresh follows it.
    ASSERT_TRUE(catalogue.Refresh());
    EXPECT_EQ(Describe(catalogue), std::vector<std::string>{"id open [GSM 6.10:1]"});
}

// Catalogues share what the drivers offer, never their query or pick: two on separate threads
// each keep their own.
TEST_F(CatalogueTest, EachCatalogueHasItsOwnQueryAndSelection) {
    const auto record = FakeRecord(0x31, 1, 8000, 0);
    ScopedDriverSet set(
        Drivers{MakeFakeDriver("Fake codec", {{0x31, "GSM 6.10", {{record, "Mono"}}}})});
    // The hardware flag leaves no format, so this catalogue's query is easy to tell from an
    // unrestricted one.
    catalogue.FormatQuery() = {1, 44100, 2, 16, ACM_FORMATENUMF_HARDWARE};
    ASSERT_TRUE(catalogue.Refresh());

    // Captures by reference, which holds because the thread is joined before the record and the
    // driver set go out of scope.
    std::thread other([&] {
        Catalogue second;
        // A new catalogue is empty until its first Refresh or search, although another has already
        // listed these drivers.
        EXPECT_EQ(second.DriverCount(), 0);
        EXPECT_TRUE(second.DriverList().empty());
        EXPECT_EQ(second.FormatQuery().QueryFlags, 0u);
        EXPECT_EQ(second.FormatQuery().QuerySampleRate, 0);
        EXPECT_TRUE(second.SearchTagName().empty());
        // Finds the format because its own query has no flags; with the other catalogue's query
        // there would be none to find.
        EXPECT_TRUE(second.FindFormatByName("GSM", "Mono"));
        EXPECT_EQ(second.SelectedFormat().SelectedBytes, record);
    });
    // The checks below wait for the join, so they see whatever the other thread could have
    // changed.
    other.join();

    EXPECT_EQ(catalogue.DriverList().at(0).TagList().at(0).FormatCount, 0); // still its own query
    // The pick and the search names of the other thread's catalogue must not appear here.
    EXPECT_TRUE(catalogue.SelectedFormat().SelectedBytes.empty());
    EXPECT_TRUE(catalogue.SearchTagName().empty());
}

} // namespace
} // namespace sonabrix
