/*
 * Checks what the MP3 driver tells its callers before audio flows: its description, its list of
 * formats, the format it suggests for a PCM source, and the record pairs it agrees to convert. The
 * format list is the common reference. One test pins its order and names, the next looks entries
 * up by name to check the record's bytes, and the suggestion test requires each suggestion to
 * equal a listed entry. The last test passes pairs of source and destination records to a shared
 * helper, where decoding accepts loosely filled records and encoding insists on exact ones. No
 * test here looks at converted samples.
 */
#include "codecs/mp3/Mp3Driver.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "DriverTestKit.h"
#include "Mp3TestKit.h"
#include "PcmTestKit.h"
#include <sonabrix/Names.h>

namespace sonabrix {
namespace {

using test::Mp3Fields;
using test::Mp3TestRecord;
using test::PcmRecord;

TEST(Mp3Driver, NamesItselfAsACodecAndItsLibrariesLicences) {
    DriverTexts texts;
    ASSERT_EQ(MakeMp3Driver()->Details(texts), MMSYSERR_NOERROR);
    EXPECT_EQ(texts.longName, "MPEG Layer-3 codec");
    EXPECT_EQ(texts.copyright, "Copyright (C) the Sonabrix developers");
    // Equality, not a bit test: a further support flag beside the codec one would fail here.
    EXPECT_EQ(texts.support, ACMDRIVERDETAILS_SUPPORTF_CODEC);
    // Only these substrings are required, so the wording around them in the licence text may
    // change, but each library has to stay named together with its licence.
    for (const char* named : {"LAME (GNU LGPL 2 or later)", "libmpg123 (GNU LGPL 2.1)"}) {
        EXPECT_NE(texts.licensing.find(named), std::string::npos) << named;
    }
    // ACMDRIVERDETAILS holds its texts in character arrays of fixed length, so a longer licence
    // text can outgrow its area.
    test::ExpectTextsFitTheirAreas(texts);
}

// The bit rates of each rate (LAME encodes no more than 64 kbit/s at the MPEG-2.5 rates), in
// the order rate, bit rate, mono then stereo.
TEST(Mp3Driver, ListsEveryConstantBitRateAtEveryMpegRate) {
    const auto driver = MakeMp3Driver();
    std::vector<FormatTagInfo> tags;
    ASSERT_EQ(driver->FormatTags(tags), MMSYSERR_NOERROR);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, WAVE_FORMAT_MPEGLAYER3);
    EXPECT_EQ(tags[0].name, "MPEG Layer-3");
    // An 18-byte WAVEFORMATEX followed by the 12 extension bytes of an MPEGLAYER3WAVEFORMAT.
    EXPECT_EQ(tags[0].formatSize, 30u);
    // Three MPEG-2.5 rates with 8 bit rates and six higher rates with 14 make 24 + 84 = 108 pairs,
    // each in mono and stereo: 216.
    EXPECT_EQ(tags[0].standardFormats, 216u);
    EXPECT_EQ(driver->MaxFormatSize(), 30u);

    const std::vector<uint32_t> mpeg1 = {32,  40,  48,  56,  64,  80,  96,
                                         112, 128, 160, 192, 224, 256, 320};
    const std::vector<uint32_t> mpeg2 = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const std::vector<uint32_t> mpeg25 = {8, 16, 24, 32, 40, 48, 56, 64};
    // Holds pointers to the three lists above, which have to outlive it. The rates ascend because
    // the loops below compare by position.
    const std::vector<std::pair<uint32_t, const std::vector<uint32_t>*>> expected = {
        {8000, &mpeg25}, {11025, &mpeg25}, {12000, &mpeg25}, {16000, &mpeg2}, {22050, &mpeg2},
        {24000, &mpeg2}, {32000, &mpeg1},  {44100, &mpeg1},  {48000, &mpeg1}};
    std::vector<FormatInfo> formats;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_MPEGLAYER3, formats), MMSYSERR_NOERROR);
    ASSERT_EQ(formats.size(), 216u);
    // Runs on across all three loops, so an entry missing, added or moved in the driver's list
    // shifts every later comparison.
    std::size_t i = 0;
    for (const auto& [rate, kbpsList] : expected) {
        for (const uint32_t kbps : *kbpsList) {
            for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                ASSERT_LT(i, formats.size());
                const auto& f = formats[i++];
                SCOPED_TRACE(f.name);
                const WAVEFORMATEX w = ReadWaveFormat(f.record);
                EXPECT_EQ(w.nSamplesPerSec, rate);
                EXPECT_EQ(w.nChannels, channels);
                // One kbit/s is 1000 / 8 = 125 bytes per second, so 128 kbit/s gives 16000.
                EXPECT_EQ(w.nAvgBytesPerSec, kbps * 125);
                EXPECT_EQ(f.name, std::to_string(kbps) + " kBit/s, " + RateText(rate) + ", " +
                                      (channels == 1 ? "Mono" : "Stereo"));
            }
        }
    }
    // Literal names pin the text itself, since the loop builds its expectation with RateText and
    // would follow a change in that function.
    EXPECT_EQ(formats.front().name, "8 kBit/s, 8.000 kHz, Mono");
    EXPECT_EQ(formats[1].name, "8 kBit/s, 8.000 kHz, Stereo");
    EXPECT_EQ(formats.back().name, "320 kBit/s, 48.000 kHz, Stereo");
    // A tag the driver does not list gets an error, even PCM, which it does take as the other side
    // of a conversion.
    EXPECT_EQ(driver->Formats(WAVE_FORMAT_PCM, formats), ACMERR_NOTPOSSIBLE);
}

// Every field of the record, at both MPEG-1 and MPEG-2 frame sizes (144 or 72 x bit rate / rate,
// rounded down).
TEST(Mp3Driver, WritesTheRecordFieldByField) {
    struct Case {
        const char* name;
        uint32_t avgBytes;
        uint16_t blockSize;
    };
    // The block sizes show the rounding: 144 x 128000 / 44100 = 417.9 gives 417, and 72 x 32000 /
    // 22050 = 104.5 gives 104. Where the division is exact, as with 144 x 320000 / 32000 = 1440,
    // nothing is lost.
    const Case cases[] = {
        {"128 kBit/s, 44.100 kHz, Stereo", 16000, 417},
        {"320 kBit/s, 32.000 kHz, Stereo", 40000, 1440},
        {"32 kBit/s, 48.000 kHz, Mono", 4000, 96},
        {"160 kBit/s, 16.000 kHz, Mono", 20000, 720},
        {"32 kBit/s, 22.050 kHz, Mono", 4000, 104},
        {"64 kBit/s, 11.025 kHz, Stereo", 8000, 417},
        {"8 kBit/s, 8.000 kHz, Mono", 1000, 72},
    };
    std::vector<FormatInfo> formats;
    ASSERT_EQ(MakeMp3Driver()->Formats(WAVE_FORMAT_MPEGLAYER3, formats), MMSYSERR_NOERROR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = std::find_if(formats.begin(), formats.end(),
                                    [&](const FormatInfo& x) { return x.name == c.name; });
        // Stops the test before a name missing from the list leads to dereferencing the end
        // iterator.
        ASSERT_NE(f, formats.end());
        const auto& r = f->record;
        ASSERT_EQ(r.size(), 30u);
        const WAVEFORMATEX w = ReadWaveFormat(r);
        EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
        EXPECT_EQ(w.nAvgBytesPerSec, c.avgBytes);
        EXPECT_EQ(w.nBlockAlign, 1);
        EXPECT_EQ(w.wBitsPerSample, 0);
        EXPECT_EQ(w.cbSize, 12);
        // The extension starts at byte 18, right behind cbSize. The fields are read at fixed
        // offsets of the packed little-endian layout.
        EXPECT_EQ(ReadLE16(r, 18), 1);  // wID: MPEG
        EXPECT_EQ(ReadLE32(r, 20), 2u); // fdwFlags: padding off
        EXPECT_EQ(ReadLE16(r, 24), c.blockSize);
        EXPECT_EQ(ReadLE16(r, 26), 1);    // nFramesPerBlock
        EXPECT_EQ(ReadLE16(r, 28), 1393); // nCodecDelay
    }
}

// The suggestion is 128 kbit/s for stereo and 64 for mono, but 64 for stereo at 8000 Hz, where the
// list goes no higher. More than two channels become stereo.
TEST(Mp3Driver, SuggestsItsPcmSourcesRateOrTheNearestMpegRate) {
    struct Case {
        std::vector<uint8_t> source;
        const char* name; // nullptr: nothing suggested
    };
    // 37800 Hz is 5800 from 32000 and 6300 from 44100, so the lower rate wins. 38050 Hz is 6050
    // from both, and the tie goes to the lower one. Rates outside the MPEG range go to its nearest
    // end: 96000 to 48000, 4000 to 8000.
    const Case cases[] = {
        {PcmRecord(44100, 2, 16), "128 kBit/s, 44.100 kHz, Stereo"},
        {PcmRecord(44100, 1, 16), "64 kBit/s, 44.100 kHz, Mono"},
        {PcmRecord(24000, 2, 8), "128 kBit/s, 24.000 kHz, Stereo"},
        {PcmRecord(12000, 1, 24), "64 kBit/s, 12.000 kHz, Mono"},
        {PcmRecord(8000, 2, 16), "64 kBit/s, 8.000 kHz, Stereo"},
        {PcmRecord(96000, 2, 16), "128 kBit/s, 48.000 kHz, Stereo"},
        {PcmRecord(37800, 2, 16), "128 kBit/s, 32.000 kHz, Stereo"},
        {PcmRecord(38050, 1, 16), "64 kBit/s, 32.000 kHz, Mono"}, // as near 32000 as 44100
        {PcmRecord(4000, 1, 16), "64 kBit/s, 8.000 kHz, Mono"},
        {PcmRecord(48000, 6, 16), "128 kBit/s, 48.000 kHz, Stereo"},
        {PcmRecord(44100, 2, 32, WAVE_FORMAT_IEEE_FLOAT), nullptr},
        {Mp3TestRecord(44100, 2), nullptr},
        {PcmRecord(44100, 0, 16), nullptr},
        {PcmRecord(0, 2, 16), nullptr},
    };
    const auto driver = MakeMp3Driver();
    std::vector<FormatInfo> standard;
    ASSERT_EQ(driver->Formats(WAVE_FORMAT_MPEGLAYER3, standard), MMSYSERR_NOERROR);
    for (const auto& c : cases) {
        const WAVEFORMATEX w = ReadWaveFormat(c.source);
        SCOPED_TRACE(testing::Message() << w.wFormatTag << ", " << w.nSamplesPerSec << " Hz, "
                                        << w.nChannels << " channels");
        const auto suggested = driver->Suggest(c.source);
        if (c.name == nullptr) {
            EXPECT_TRUE(suggested.empty());
            continue;
        }
        ASSERT_EQ(suggested.size(), 1u);
        EXPECT_EQ(suggested[0].name, c.name);
        // Searches by the whole record, not by name, so a suggestion whose bytes differ from the
        // listed format fails even if its name is right.
        const auto same = std::find_if(standard.begin(), standard.end(), [&](const FormatInfo& f) {
            return f.record == suggested[0].record;
        });
        ASSERT_NE(same, standard.end());
        EXPECT_EQ(same->name, c.name);
    }
}

// Decoding needs an MPEG rate, one or two channels and 16-bit PCM of the same rate and channels;
// byte rate, block fields, wID and a short extension do not matter. Encoding also needs the full
// extension, the right wID and a byte rate that is a listed bit rate at that rate, though not a
// matching block size.
TEST(Mp3Driver, ConvertsMp3RecordsAsDecodersReadThemAndRefusesTheRest) {
    const auto s16Stereo = PcmRecord(44100, 2, 16);
    const auto s16Mono = PcmRecord(22050, 1, 16);
    const auto stereo = Mp3TestRecord(44100, 2);
    const auto mono = Mp3TestRecord(22050, 1, {.avgBytes = 4000, .blockSize = 104});
    auto cut = stereo;
    // One byte less than the full 30, so the last field, nCodecDelay, is cut in half.
    cut.resize(29);
    std::vector<uint8_t> extensibleExtra(22, 0);
    // The 22 extra bytes are 2 of valid bits, 4 of channel mask and a 16-byte GUID. The format tag
    // is the low half of the GUID's first field, at offset 6; bytes 8 and 9 stay zero as its high
    // half, and the fixed rest follows from 10.
    WriteLE16(extensibleExtra, 6, WAVE_FORMAT_MPEGLAYER3);
    const std::vector<uint8_t> suffix = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                         0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::copy(suffix.begin(), suffix.end(), extensibleExtra.begin() + 10);
    WAVEFORMATEX ext = ReadWaveFormat(stereo);
    ext.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    const auto extensible = MakeWaveFormatRecord(ext, extensibleExtra);
    // What ffmpeg writes: nBlockAlign and nBlockSize 1152, whatever the frame size.
    const auto ffmpeg =
        Mp3TestRecord(22050, 1, {.avgBytes = 4000, .blockAlign = 576, .blockSize = 1152});
    // The last member says whether the pair must open. Refused pairs mostly differ from a good one
    // in a single point: 16001 bytes per second is no multiple of 125, 10000 is 80 kbit/s where
    // 8000 Hz ends at 64, and 1000 is 8 kbit/s, which the 44100 Hz list lacks. For a bad rate or
    // channel count both records carry the same value, so a mismatch between them cannot be the
    // cause.
    const test::ConversionCase cases[] = {
        {"decode stereo", stereo, s16Stereo, true},
        {"decode mono", mono, s16Mono, true},
        {"decode ffmpeg's record", ffmpeg, s16Mono, true},
        {"decode any nBlockSize, nBlockAlign and byte rate",
         Mp3TestRecord(44100, 2, {.avgBytes = 12345, .blockAlign = 0, .blockSize = 0}), s16Stereo,
         true},
        {"decode a bit rate LAME does not encode", Mp3TestRecord(8000, 1, {.avgBytes = 20000}),
         PcmRecord(8000, 1, 16), true},
        {"decode without the extension", Mp3TestRecord(44100, 2, {.extraBytes = 0}), s16Stereo,
         true},
        {"decode a short extension", Mp3TestRecord(44100, 2, {.extraBytes = 2}), s16Stereo, true},
        {"decode another wID", Mp3TestRecord(44100, 2, {.id = 0}), s16Stereo, true},
        {"decode 16 bits per sample", Mp3TestRecord(44100, 2, {.bits = 16}), s16Stereo, true},
        {"decode the extensible record", extensible, s16Stereo, true},
        {"encode stereo", s16Stereo, stereo, true},
        {"encode mono", s16Mono, mono, true},
        {"encode into ffmpeg's record", s16Mono, ffmpeg, true},
        {"encode 8 kbit/s at 8000 Hz", PcmRecord(8000, 1, 16),
         Mp3TestRecord(8000, 1, {.avgBytes = 1000}), true},
        {"encode 320 kbit/s at 48000 Hz", PcmRecord(48000, 2, 16),
         Mp3TestRecord(48000, 2, {.avgBytes = 40000}), true},
        {"encode without the extension", s16Stereo, Mp3TestRecord(44100, 2, {.extraBytes = 0}),
         false},
        {"encode with an extension short of nCodecDelay", s16Stereo,
         Mp3TestRecord(44100, 2, {.extraBytes = 11}), false},
        {"encode with another wID", s16Stereo, Mp3TestRecord(44100, 2, {.id = 0}), false},
        {"encode a bit rate beyond LAME's at 8000 Hz", PcmRecord(8000, 1, 16),
         Mp3TestRecord(8000, 1, {.avgBytes = 10000}), false},
        {"encode an MPEG-2 bit rate at 44100 Hz", s16Stereo,
         Mp3TestRecord(44100, 2, {.avgBytes = 1000}), false},
        {"encode a byte rate of no whole kbit/s", s16Stereo,
         Mp3TestRecord(44100, 2, {.avgBytes = 16001}), false},
        {"encode a byte rate of 0", s16Stereo, Mp3TestRecord(44100, 2, {.avgBytes = 0}), false},
        {"encode into the extensible record", s16Stereo, extensible, false},
        {"record cut inside its extension", cut, s16Stereo, false},
        {"not an MPEG rate", Mp3TestRecord(44000, 2), PcmRecord(44000, 2, 16), false},
        {"rate 0", Mp3TestRecord(0, 2), PcmRecord(0, 2, 16), false},
        {"no channels", Mp3TestRecord(44100, 0), PcmRecord(44100, 0, 16), false},
        {"three channels", Mp3TestRecord(44100, 3), PcmRecord(44100, 3, 16), false},
        {"encode three channels", PcmRecord(44100, 3, 16), Mp3TestRecord(44100, 3), false},
        {"decode to 8 bits", stereo, PcmRecord(44100, 2, 8), false},
        {"decode to another rate", stereo, PcmRecord(48000, 2, 16), false},
        {"decode to other channels", stereo, PcmRecord(44100, 1, 16), false},
        {"encode from 8 bits", PcmRecord(44100, 2, 8), stereo, false},
        {"encode from another rate", PcmRecord(48000, 2, 16), stereo, false},
        {"encode from other channels", s16Mono, Mp3TestRecord(22050, 2, {.avgBytes = 4000}), false},
        {"MPEG Layer-3 to itself", stereo, stereo, false},
        {"PCM to PCM", s16Stereo, s16Stereo, false},
    };
    test::ExpectConversions(*MakeMp3Driver(), cases);
}

} // namespace
} // namespace sonabrix
