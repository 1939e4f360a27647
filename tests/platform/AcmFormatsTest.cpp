/*
 * Checks how formats are listed and chosen through the public ACM calls. The tests install their
 * own drivers through a ScopedDriverSet and describe what they ask for with a record from Pcm.
 * Enumerate runs such a query and keeps both the names handed to the callback and the final result
 * code, so a partial list and an error can be checked together. The PCM converter serves where
 * exact counts and names matter, and fake drivers where a tag must fail or a record must be too
 * long. The last test drives acmFormatChooseA with scripted answers.
 */
#include <gtest/gtest.h>

#include "FakeDrivers.h"
#include "ScriptedChooser.h"
#include "codecs/BuiltInDrivers.h"
#include "fileio/PcmFormat.h"
#include "platform/acm/Acm.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

// The PCM converter alone, whatever other drivers are built in.
std::shared_ptr<const AcmDriver> PcmDriverOnly() {
    // Relies on the PCM converter being first in the built-in list; at() throws if the list is
    // empty.
    return MakeBuiltInDrivers().at(0);
}

struct Enumerated {
    std::vector<std::string> names;
    MMRESULT result = 0;
};

// Enumerates the formats of every installed driver for a query record and flags.
Enumerated Enumerate(std::span<const uint8_t> query, uint32_t flags) {
    std::vector<uint8_t> buffer(query.begin(), query.end());
    // Leaves room for records longer than the query: an 18-byte query gets 64 + 9 = 73 bytes, of
    // which cbwfx declares only 64.
    buffer.resize(std::max<std::size_t>(buffer.size(), 64) + 9);
    ACMFORMATDETAILSA d;
    d.pwfx = buffer.data();
    d.cbwfx = 64;
    Enumerated e;
    e.result = acmFormatEnumA(
        0, d,
        [&](HACMDRIVERID, ACMFORMATDETAILSA& f, uintptr_t, uint32_t) {
            // An extensible record names its real tag in the subformat, so the effective tag is
            // compared rather than the raw wFormatTag.
            EXPECT_EQ(EffectiveFormatTag({f.pwfx, f.cbwfx}), f.dwFormatTag);
            e.names.emplace_back(f.szFormat.data());
            return true;
        },
        0, flags);
    return e;
}

std::vector<uint8_t> Pcm(int32_t rate, int16_t channels, int16_t bits) {
    const auto r = MakePCMFormat(rate, channels, bits);
    // Keeps 18 bytes, the size of a WAVEFORMATEX including cbSize.
    return {r.begin(), r.begin() + 18};
}

TEST(AcmFormats, EnumerationFlagsAgainstThePcmConverter) {
    ScopedDriverSet set({PcmDriverOnly()});
    auto sixChannels = Pcm(44100, 6, 24);
    auto adpcm = Pcm(22050, 1, 4);
    // Overwrites the low byte of the little-endian wFormatTag, which turns the record into one of
    // tag 2 and leaves its other fields alone.
    adpcm[0] = 2;
    // The query only matters through the flags: with 0 its fields filter nothing. Flags combine as
    // further restrictions. For 22.05 kHz, 8 bit, mono the suggestion is 16 bit, so adding the
    // bits flag, which demands the query's 8 bits, leaves no format. An empty list is still a
    // success.
    const struct {
        const char* name;
        std::vector<uint8_t> query;
        uint32_t flags;
        std::size_t count;
        const char* first;
    } cases[] = {
        // 112 formats: the first 32 of 8 and 16 bits, then 24 and 32 bits, the higher rates and
        // the surround layouts, every one of the PCM tag (the extensible ones by their subformat).
        {"all", Pcm(44100, 2, 16), 0, 112, "8.000 kHz, 8 Bit, Mono"},
        {"tag", Pcm(44100, 2, 16), ACM_FORMATENUMF_WFORMATTAG, 112, "8.000 kHz, 8 Bit, Mono"},
        {"other tag", adpcm, ACM_FORMATENUMF_WFORMATTAG, 0, ""},
        {"channels", Pcm(44100, 2, 16), ACM_FORMATENUMF_NCHANNELS, 44, "8.000 kHz, 8 Bit, Stereo"},
        {"rate", Pcm(22050, 2, 16), ACM_FORMATENUMF_NSAMPLESPERSEC, 8, "22.050 kHz, 8 Bit, Mono"},
        {"bits", Pcm(44100, 2, 8), ACM_FORMATENUMF_WBITSPERSAMPLE, 28, "8.000 kHz, 8 Bit, Mono"},
        {"rate, channels and bits", Pcm(48000, 1, 16),
         ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_NCHANNELS |
             ACM_FORMATENUMF_WBITSPERSAMPLE,
         1, "48.000 kHz, 16 Bit, Mono"},
        {"convert", Pcm(44100, 2, 16), ACM_FORMATENUMF_CONVERT, 112, "8.000 kHz, 8 Bit, Mono"},
        {"convert and bits", Pcm(44100, 2, 16),
         ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_WBITSPERSAMPLE, 28, "8.000 kHz, 16 Bit, Mono"},
        {"convert from 6 channels", sixChannels, ACM_FORMATENUMF_CONVERT, 112,
         "8.000 kHz, 8 Bit, Mono"},
        {"convert from a format it does not read", adpcm, ACM_FORMATENUMF_CONVERT, 0, ""},
        {"suggest", Pcm(22050, 1, 8), ACM_FORMATENUMF_SUGGEST, 1, "22.050 kHz, 16 Bit, Mono"},
        {"suggest at an odd rate", Pcm(12345, 2, 24), ACM_FORMATENUMF_SUGGEST, 1,
         "12.345 kHz, 16 Bit, Stereo"},
        {"suggest and bits", Pcm(22050, 1, 8),
         ACM_FORMATENUMF_SUGGEST | ACM_FORMATENUMF_WBITSPERSAMPLE, 0, ""},
        {"hardware", Pcm(44100, 2, 16), ACM_FORMATENUMF_HARDWARE, 0, ""},
        {"input", Pcm(44100, 2, 16), ACM_FORMATENUMF_INPUT, 0, ""},
        {"output", Pcm(44100, 2, 16), ACM_FORMATENUMF_OUTPUT, 0, ""},
    };
    for (const auto& c : cases) {
        const auto e = Enumerate(c.query, c.flags);
        EXPECT_EQ(e.result, MMSYSERR_NOERROR) << c.name;
        // Stops the test on a wrong count, because front() below must not be called on an empty
        // list.
        ASSERT_EQ(e.names.size(), c.count) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(e.names.front(), c.first) << c.name;
        }
    }
    EXPECT_EQ(Enumerate(Pcm(44100, 2, 16), 0x2).result, MMSYSERR_INVALFLAG);
}

TEST(AcmFormats, RecordsLargerThanTheCallersBufferAreNotReported) {
    // 18 + 100 = 118 bytes exceed the declared 64, while the small record's 20 fit. The big one
    // comes first, so the test also shows that it is skipped without ending the list.
    const auto big = test::FakeRecord(0x77, 1, 8000, 0, std::vector<uint8_t>(100));
    const auto small = test::FakeRecord(0x77, 1, 8000, 0, std::vector<uint8_t>(2));
    ScopedDriverSet set({test::MakeFakeDriver(
        "F", {test::FakeTag{0x77, "T", {{big, "big"}, {small, "small"}}, {}}})});
    EXPECT_EQ(Enumerate(Pcm(8000, 1, 16), 0).names, std::vector<std::string>{"small"});
}

TEST(AcmFormats, AFailingTagDoesNotHideTheTagsAfterIt) {
    const auto a = test::FakeRecord(0x70);
    const auto b = test::FakeRecord(0x71);
    // The failure strikes after one format, so a1 is reported and a2 is not.
    test::FakeTag failing{0x70, "A", {{a, "a1"}, {a, "a2"}}, test::EnumFailure{MMSYSERR_NOMEM, 1}};
    ScopedDriverSet set(
        {test::MakeFakeDriver("F", {failing, test::FakeTag{0x71, "B", {{b, "b1"}}, {}}})});
    const auto e = Enumerate(Pcm(8000, 1, 16), 0);
    EXPECT_EQ(e.names, (std::vector<std::string>{"a1", "b1"}));
    // The error outlives the later success of tag 0x71 and is returned at the end.
    EXPECT_EQ(e.result, MMSYSERR_NOMEM);
}

TEST(AcmFormats, ChooseHandsTheConvertListToTheChooser) {
    ScopedDriverSet set({PcmDriverOnly()});
    const auto from = Pcm(44100, 2, 16);
    std::vector<uint8_t> out(131072);
    ACMFORMATCHOOSEA c;
    c.pwfx = out.data();
    c.cbwfx = static_cast<uint32_t>(out.size());
    c.pszTitle = "Pick one";
    c.fdwEnum = ACM_FORMATENUMF_CONVERT;
    c.pwfxEnum = from;

    EXPECT_EQ(acmFormatChooseA(c), ACMERR_CANCELED); // no chooser installed
    {
        // Creating the chooser is what installs it, since the same call just failed for want of
        // one. The scope ends its life before the next chooser is made.
        test::ScriptedChooser cancel(std::nullopt);
        EXPECT_EQ(acmFormatChooseA(c), ACMERR_CANCELED);
        EXPECT_EQ(cancel.title, "Pick one");
        // The first grid, then 24 and 32 bits, higher rates and the surround layouts.
        EXPECT_EQ(cancel.seen.size(), 112u);
    }
    // Answers are zero-based, so 31 picks the last of the first 32 formats.
    test::ScriptedChooser pick(31);
    ASSERT_EQ(acmFormatChooseA(c), MMSYSERR_NOERROR);
    EXPECT_EQ(pick.seen[31].formatName, "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(std::string(c.szFormat.data()), "96.000 kHz, 16 Bit, Stereo");
    EXPECT_EQ(std::string(c.szFormatTag.data()), "PCM");
    // The chosen record itself lands in the caller's buffer, not just its names.
    EXPECT_EQ(ReadWaveFormat(out).nSamplesPerSec, 96000u);
    pick.answer = 112; // out of range counts as cancelled
    EXPECT_EQ(acmFormatChooseA(c), ACMERR_CANCELED);
    // Ten bytes cannot hold even the 18-byte WAVEFORMATEX, so the call is refused.
    c.cbwfx = 10;
    EXPECT_EQ(acmFormatChooseA(c), MMSYSERR_INVALPARAM);
}

} // namespace
} // namespace sonabrix
