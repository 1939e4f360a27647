/*
 * Checks how a request for an output format, by name, by fields or by neither, ends in a chosen
 * format or in a refusal with its reasons. A table pairs requests and source fixtures with what is
 * expected, and one test runs its rows, each on a fresh control, comparing the control's output
 * record with the one before. Further tests set the record directly as a value and follow it into
 * the written file. The last one drives SourceSetup, which checks names without a source and then
 * applies one request to sources as they are opened.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <sonabrix/SourceSetup.h>
#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

// Holds either outcome. `kind` decides which part counts: with None the format's numbers and `how`
// are compared, otherwise `kind` and, if not empty, `listed`.
struct Expected {
    ErrorKind kind = ErrorKind::None; // None: chosen
    uint16_t sampleTag = 0;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    ChosenBy how = ChosenBy::FormatName;
    std::string listed; // a name the refusal lists
};

// One row of the table: the source only lends its shape to the request and is not converted.
struct Case {
    const char* what;
    std::string source; // a fixture, or "" for no source
    FormatRequest request;
    Expected expected;
};

// The sample tag is the number the WAVE format registers: 1 for PCM, 3 for float, 0x11 for IMA
// ADPCM, 0x55 for MP3. MP3 has no fixed sample depth, so its row expects 0 bits.
Expected Chose(uint16_t sampleTag, uint32_t rate, uint16_t channels, uint16_t bits, ChosenBy how) {
    return {ErrorKind::None, sampleTag, rate, channels, bits, how, {}};
}

// The zeros and the FormatName only fill the places; the refusal branch of the test doesn't look
// at them. Leaving out `listed` skips the check of the names offered.
Expected Refused(ErrorKind kind, std::string listed = {}) {
    return {kind, 0, 0, 0, 0, ChosenBy::FormatName, std::move(listed)};
}

// Leaves the fields empty. A part not asked for is std::nullopt, which is not the same as an empty
// string.
FormatRequest Named(std::optional<std::string> tag, std::optional<std::string> format = {}) {
    return {std::move(tag), std::move(format), {}};
}

// The fields are, in order, rate in Hz, channels, bits per sample and bit rate in bits per second;
// those left as std::nullopt may be filled from the source's shape.
FormatRequest Fields(std::optional<std::string> tag, FormatFields fields) {
    return {std::move(tag), std::nullopt, fields};
}

// Most rows are told by what the request leaves open. A rate of 8000 alone with the 11025 Hz
// stereo source gives 8000 Hz, 2 channels, 16 bits: one value from the request, two from the
// source. The last row is built without the helpers, since Named and Fields each fill just one
// side and this refusal needs both.
const Case kCases[] = {
    {"nothing named keeps a PCM source's shape", "pcm_s16_stereo_11025.wav", Named(std::nullopt),
     Chose(1, 11025, 2, 16, ChosenBy::SourceShape)},
    {"and a 24-bit source's depth", "ext_s24_stereo_48000.wav", Named(std::nullopt),
     Chose(1, 48000, 2, 24, ChosenBy::SourceShape)},
    {"a float source stays float", "float_f32_stereo_22050.wav", Named(std::nullopt),
     Chose(3, 22050, 2, 32, ChosenBy::SourceShape)},
    {"a codec's source becomes 16-bit PCM", "ima_sox_mono_8000.wav", Named(std::nullopt),
     Chose(1, 8000, 1, 16, ChosenBy::SourceShape)},
    {"a whole name names that one though others hold it", "",
     Named("PCM", "8.000 kHz, 8 Bit, Mono"), Chose(1, 8000, 1, 8, ChosenBy::FormatName)},
    {"whole comma parts that name one", "", Named("pcm", "96.000 kHz, 16 Bit, Stereo"),
     Chose(1, 96000, 2, 16, ChosenBy::FormatName)},
    {"a part of several names lists them", "", Named("PCM", "8 Bit"),
     Refused(ErrorKind::AmbiguousFormat, "11.025 kHz, 8 Bit, Stereo")},
    {"a name no format has lists the tag's", "", Named("PCM", "7 Bit"),
     Refused(ErrorKind::UnknownFormat, "44.100 kHz, 16 Bit, Stereo")},
    {"a tag by its alias takes its suggestion", "pcm_s16_stereo_11025.wav", Named("ima"),
     Chose(0x11, 11025, 2, 4, ChosenBy::TagSuggestion)},
    {"a tag not installed lists the installed", "", Named("No such codec"),
     Refused(ErrorKind::UnknownTag, "GSM 6.10")},
    {"a part of several tags lists them", "", Named("ADPCM"),
     Refused(ErrorKind::AmbiguousTag, "Microsoft ADPCM")},
    {"fields, the source's filling in", "pcm_s16_stereo_11025.wav",
     Fields(std::nullopt, {8000, std::nullopt, std::nullopt, std::nullopt}),
     Chose(1, 8000, 2, 16, ChosenBy::Fields)},
    {"fields no format lists make a record", "pcm_s16_stereo_11025.wav",
     Fields(std::nullopt, {22222, 3, 24, std::nullopt}), Chose(1, 22222, 3, 24, ChosenBy::Fields)},
    {"a bit rate names an MP3 format", "pcm_s16_stereo_11025.wav",
     Fields("mp3", {22050, std::nullopt, std::nullopt, 64000}),
     Chose(0x55, 22050, 2, 0, ChosenBy::Fields)},
    {"fields of several formats list them", "",
     Fields("mp3", {std::nullopt, std::nullopt, std::nullopt, 64000}),
     Refused(ErrorKind::SeveralFormatsOfFields, "64 kBit/s, 22.050 kHz, Stereo")},
    {"fields a codec makes nothing of list its formats", "pcm_s16_stereo_11025.wav",
     Fields("gsm", {std::nullopt, 2, std::nullopt, std::nullopt}),
     Refused(ErrorKind::NoFormatOfFields, "8.000 kHz, Mono")},
    {"a name and fields at once",
     "",
     {"PCM", "Mono", {8000, std::nullopt, std::nullopt, std::nullopt}},
     Refused(ErrorKind::FormatAndFields)},
};

// An empty name gives a default AudioFormat, the shape of "no source". Failures are reported with
// EXPECT because ASSERT can't be used in a function that returns a value; the default shape is
// returned then too, so the empty optional is not dereferenced.
AudioFormat ShapeOf(cSonabrix& control, const std::string& fixture) {
    if (fixture.empty()) {
        return {};
    }
    const auto opened = OpenSource(control, test::Fixture(fixture));
    EXPECT_TRUE(opened.has_value()) << fixture;
    return opened ? opened->shape : AudioFormat{};
}

// Each case as `sonabrix convert` takes it: the record set, or a refusal that changes nothing
// and lists what it names.
TEST(FormatChoice, EachRequest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        cSonabrix control;
        ASSERT_EQ(control.Init(), 0);
        const AudioFormat shape = ShapeOf(control, c.source);
        // Kept to show that a refused request leaves the output as it was.
        const auto before = control.OutputFormat();
        const auto result = control.ChooseFormat(c.request, shape);
        const Expected& e = c.expected;
        if (e.kind != ErrorKind::None) {
            // get_if gives null when the result holds the other alternative, so a format chosen
            // where a refusal was due fails here instead of throwing.
            const auto* refused = std::get_if<FormatRefusal>(&result);
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->kind, e.kind);
            EXPECT_EQ(refused->number, ErrorNumberOf(e.kind));
            EXPECT_FALSE(refused->text.empty());
            EXPECT_EQ(control.OutputFormat(), before);
            if (!e.listed.empty()) {
                // A refusal offers formats or tags, depending on what was unclear. Both go into
                // one list, so a row needs to name just one entry and not where it stands.
                std::vector<std::string> listed = refused->formats;
                for (const auto& t : refused->tags) {
                    listed.push_back(t.name);
                }
                EXPECT_NE(std::ranges::find(listed, e.listed), listed.end()) << refused->text;
            }
            // The rest of the loop reads the chosen format, which a refusal doesn't have.
            continue;
        }
        // The message reads the refusal only if the ASSERT fails, and then the result does hold
        // one.
        const auto* chosen = std::get_if<ChosenFormat>(&result);
        ASSERT_NE(chosen, nullptr) << std::get<FormatRefusal>(result).text;
        EXPECT_EQ(chosen->format.sampleTag, e.sampleTag);
        EXPECT_EQ(chosen->format.rate, e.rate);
        EXPECT_EQ(chosen->format.channels, e.channels);
        EXPECT_EQ(chosen->format.bits, e.bits);
        EXPECT_EQ(chosen->how, e.how);
        EXPECT_FALSE(chosen->tagName.empty());
        EXPECT_FALSE(chosen->formatName.empty());
        // Choosing also sets the output: the control's record must be that of the format it
        // returned.
        EXPECT_EQ(control.OutputFormat(), chosen->format.Record());
    }
}

TEST(FormatChoice, FieldsAreSaidInTheTablesWords) {
    // The bit rate is given in thousands, with three decimals only when it isn't a whole number of
    // them: 128000 reads 128 and 24500 reads 24.500. Absent fields leave no gap or comma behind.
    EXPECT_EQ(FieldsText({8000, 2, 16, 128000}), "8000 Hz, 2 channels, 16 bits, 128 kbit/s");
    EXPECT_EQ(FieldsText({std::nullopt, 1, std::nullopt, 24500}), "1 channels, 24.500 kbit/s");
    EXPECT_EQ(FieldsText({}), "");
}

// The record set as a value is the one written, where the name search would find another.
TEST(FormatChoice, AValueSetsTheOutputExactly) {
    test::TempDir dir;
    const std::string source = dir.File("in.wav");
    test::WriteFile(source, test::PcmWav(22050, 2, 16, 0.25));
    cSonabrix control;
    // A format can't be set before Init; the same call succeeds once the control is initialised.
    EXPECT_THROW(control.SetOutputFormat(AudioFormat::Samples(8000, 1, 8)), AutomationError);
    ASSERT_EQ(control.Init(), 0);
    // Differs from the source in rate, channels and bits, so none of the three can have come from
    // the source by chance.
    const AudioFormat wanted = AudioFormat::Samples(48000, 1, 8);
    control.SetOutputFormat(wanted);
    EXPECT_EQ(control.OutputFormat(), wanted.Record());
    AudioFormat tooLong = wanted;
    // The length of a record's extra bytes is a 16-bit field, which ends at 65535; 70000 can't be
    // written there and has to be refused, not cut to fit.
    tooLong.extra.resize(70000);
    try {
        control.SetOutputFormat(tooLong);
        ADD_FAILURE() << "a record of 70000 extra bytes was taken";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
    }
    // The refused record must not have replaced the one set before, which the conversion below
    // relies on.
    EXPECT_EQ(control.OutputFormat(), wanted.Record());
    control.SourceFile(source);
    control.Destination(dir.File("out.wav"));
    test::RecordingSink sink;
    control.Advise(sink);
    control.ConvertX();
    EXPECT_EQ(sink.Endings(), std::vector<std::string>{"Done"});
    // The fmt chunk's 18 bytes follow its header at 12.
    const auto written = test::ReadFile(dir.File("out.wav"));
    // 12 bytes of RIFF header and 8 of chunk header put the record at byte 20. The size is checked
    // before the comparison because std::equal would otherwise read past the end of a short file.
    const auto record = wanted.Record();
    ASSERT_GE(written.size(), 20 + record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), written.begin() + 20));
}

// Fields whose block is too wide for a record are named, refused, never divided by.
TEST(FormatChoice, ABlockTooWideForItsFieldIsRefused) {
    // The block width is a 16-bit field too: 65536 would wrap to 0 in it, and a division by the
    // width would then fail.
    cSonabrix control;
    ASSERT_EQ(control.Init(), 0);
    try {
        control.SetFormat("Microsoft ADPCM", "352.800 kHz, 4 Bit, 8 Channels");
        ADD_FAILURE() << "a format was made of a block 65536 bytes wide";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UnknownFormat);
    }
    // Set as a value, the record is kept as given and not looked up by name. The rate lies above
    // 2147483647, the largest signed 32-bit number, and must still come back unchanged.
    AudioFormat wide = AudioFormat::Samples(4000000000u, 2, 4);
    wide.tag = 2;
    control.SetOutputFormat(wide);
    EXPECT_EQ(control.OutputFormat(), wide.Record());
}

// A setup checks names once for every source, and chooses once per shape.
TEST(FormatChoice, ASetupRefusesWithItsReasons) {
    {
        // CheckNames needs neither a control nor a source, so a wrong name is found before
        // anything is opened.
        const auto refused = SourceSetup(Named("No such codec"), 0).CheckNames();
        // Both the refusal and its reasons are dereferenced below, so both have to be there.
        ASSERT_TRUE(refused && refused->reasons);
        EXPECT_EQ(refused->kind, ErrorKind::UnknownTag);
        EXPECT_EQ(refused->reasons->kind, ErrorKind::UnknownTag);
        EXPECT_FALSE(refused->reasons->tags.empty());
    }
    {
        const auto refused = SourceSetup(Named("pcm", "x"), 0).CheckNames();
        ASSERT_TRUE(refused && refused->reasons);
        // The outer text quotes the tag as the request spelt it, the reasons give it by its
        // installed name; the two differ here in case alone.
        EXPECT_EQ(refused->text, "tag \"pcm\" has no format \"x\"");
        EXPECT_EQ(refused->reasons->text, "tag \"PCM\" has no format \"x\"");
    }
    EXPECT_FALSE(SourceSetup(Named("ima"), 0).CheckNames());

    SourceSetup setup(Fields("gsm", {std::nullopt, 2, std::nullopt, std::nullopt}), 0);
    cSonabrix control;
    ASSERT_EQ(control.Init(), 0);
    const std::string first = test::Fixture("pcm_s16_stereo_11025.wav");
    // These names are valid, so the refusal comes only with a source. Its kind speaks of the
    // source, while the reasons keep the kind that the choice itself gave.
    const auto refused = setup.Prepare(control, first);
    ASSERT_TRUE(refused && refused->reasons);
    EXPECT_EQ(refused->kind, ErrorKind::NoFormatForSource);
    EXPECT_EQ(refused->text,
              "the options name no format for a source of 11025 Hz, 2 channels, 16 bits");
    EXPECT_EQ(refused->reasons->kind, ErrorKind::NoFormatOfFields);
    // Opening the file works, as only the format was refused. Its shape no longer counts as new,
    // since Prepare has already tried it, even though that ended in a refusal.
    const auto again = std::get<OpenedSource>(setup.Open(control, first));
    EXPECT_FALSE(setup.IsNew(again));

    // 1e6 lies far beyond the end of the short fixture, so the window is refused although the
    // request names no format that could fail.
    const auto late = SourceSetup(Named(std::nullopt), 1e6).Prepare(control, first);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, ErrorKind::WindowPastEnd);
    const auto missing = SourceSetup(Named(std::nullopt), 0).Prepare(control, "/nonexistent/a.wav");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, ErrorKind::FileMissing);
}

} // namespace
} // namespace sonabrix
