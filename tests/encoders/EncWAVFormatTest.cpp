/*
 * Checks how the WAV writer comes by its output format: the default, a choice from a dialog, and a
 * lookup by tag and format name. Fake drivers and a scripted chooser stand in for installed codecs
 * and the user, each in force only within its scope. The lists offered are compared with a direct
 * enumeration of the codec service. A cancelled dialog or a failed lookup must leave the names and
 * the record as they were, so several tests look at the writer again after a failure.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include <sonabrix/AutomationError.h>

#include "EncoderTestKit.h"
#include "FakeBlockCodec.h"
#include "FakeDrivers.h"
#include "ScriptedChooser.h"
#include "TestSupport.h"
#include "catalogue/Catalogue.h"
#include "codecs/BuiltInDrivers.h"
#include "encoders/EncWAV.h"
#include "platform/acm/Acm.h"
#include "platform/acm/DriverRegistry.h"

namespace sonabrix {
namespace {

using namespace test;

std::vector<uint8_t> Record(const EncWAV& w) {
    return {w.FormatRecord().begin(), w.FormatRecord().end()};
}

std::vector<std::string> FormatNames(std::span<const FormatChoice> choices) {
    std::vector<std::string> names;
    for (const auto& c : choices) {
        names.push_back(c.formatName);
    }
    return names;
}

// The names of every installed format the codec service can convert `source` into.
std::vector<std::string> ConvertibleFrom(std::span<const uint8_t> source) {
    // ACM uses this one buffer both ways: it holds the source format on entry and receives each
    // format found. It is therefore made larger than the source, or longer records would not fit.
    std::vector<uint8_t> buffer(source.begin(), source.end());
    buffer.resize(256);
    ACMFORMATDETAILSA d;
    d.pwfx = buffer.data();
    d.cbwfx = static_cast<uint32_t>(buffer.size());
    std::vector<std::string> names;
    acmFormatEnumA(
        0, d,
        [&](HACMDRIVERID, ACMFORMATDETAILSA& f, uintptr_t, uint32_t) {
            // The name is copied at once, because the details structure is reused for the next
            // format. Returning true keeps the enumeration going.
            names.emplace_back(f.szFormat.data());
            return true;
        },
        0, ACM_FORMATENUMF_CONVERT);
    return names;
}

TEST(EncWAVFormat, FreshWriterHoldsStereoPcmAt44100) {
    const EncWAV w;
    EXPECT_EQ(w.FormatTag(), "PCM");
    EXPECT_EQ(w.FormatID(), "44.1 kHz 16 Bit Stereo");
    EXPECT_EQ(Record(w), Pcm(44100, 2, 16));
    // 131072 is the least the buffer size goes down to; a longer record raises it to its own
    // length, as the 200000-byte one in the next test shows.
    EXPECT_EQ(w.FormatBufferSize(), 131072u);
    EXPECT_TRUE(w.WriteWAVHeader());
    EXPECT_EQ(w.Extension(), "wav");
}

TEST(EncWAVFormat, SelectFormatOffersWhatThePcmConvertsToAndTakesTheChoice) {
    // A codec that takes only PCM at 44100 Hz, stereo, 16 bits, with a 50-byte record.
    const auto chosen = FakeRecord(kBlockTag, 2, 44100, 16, NoiseBytes(32, 3));
    auto driver = MakeFakeDriver("Picky", {{kBlockTag, "Picky codec", {{chosen, "Picky 50"}}, {}}});
    // The driver turns down a source by returning null. Comparing the first 18 bytes, the length
    // of a plain PCM record, makes the match exact in rate, channels and bits.
    driver->conversion = [](std::span<const uint8_t> source,
                            std::span<const uint8_t>) -> std::unique_ptr<AcmConversion> {
        if (!std::ranges::equal(source.first(18), Pcm(44100, 2, 16))) {
            return nullptr;
        }
        return std::make_unique<FakeBlockCodec>(4, 4, 0);
    };
    ScopedDriverSet set(BuiltInsAnd(driver));
    EncWAV w;
    // The record is random bytes and longer than 131072, so a change after a cancelled dialog
    // would show, and so would a buffer size that ignores the record.
    const auto big = NoiseBytes(200000);
    w.SetFormat(big, "big format", "big tag");
    ASSERT_EQ(w.FormatBufferSize(), 200000u);

    std::size_t offered = 0;
    {
        // A chooser without an index cancels, and SelectFormat then returns 7. The block ends its
        // life before the next chooser is set up.
        ScriptedChooser cancel(std::nullopt);
        EXPECT_EQ(w.SelectFormat(22050, 1, 16, 0, "Other"), 7);
        EXPECT_EQ(FormatNames(cancel.seen), ConvertibleFrom(Pcm(22050, 1, 16)));
        // Reached through the PCM converter, which makes the 44100 Hz stereo it takes.
        EXPECT_EQ(std::ranges::count(FormatNames(cancel.seen), "Picky 50"), 1);

        // Zero rate, channels and bits stand for 44100 Hz stereo 16-bit, not for the noise record
        // now held. The 0x1234 does not change the list that is offered.
        EXPECT_EQ(w.SelectFormat(0, 0, 0, 0x1234, "Pick one"), 7);
        EXPECT_EQ(cancel.title, "Pick one");
        EXPECT_EQ(FormatNames(cancel.seen), ConvertibleFrom(Pcm(44100, 2, 16)));
        EXPECT_EQ(cancel.seen.back().formatName, "Picky 50");
        // The driver added after the built-in ones is listed last, so the count less one is the
        // index of its format for the chooser below.
        offered = cancel.seen.size();
    }
    EXPECT_EQ(w.FormatTag(), "big tag");
    EXPECT_EQ(w.FormatID(), "big format");
    EXPECT_EQ(Record(w), big);

    ScriptedChooser pick(offered - 1);
    ASSERT_EQ(w.SelectFormat(0, 0, 0, 0, "Pick one"), 0);
    EXPECT_EQ(w.FormatTag(), "Picky codec");
    EXPECT_EQ(w.FormatID(), "Picky 50");
    EXPECT_EQ(Record(w), chosen);
    // With a 50-byte record in place of the large one, the size falls back to 131072.
    EXPECT_EQ(w.FormatBufferSize(), 131072u);
}

// The record found under the names, stored under the names passed; names that find nothing
// fail with the kind of what was not found and change nothing, though a search found a format
// before. An Ogg Vorbis tag's record is rebuilt at 44100 Hz and 2822 bytes.
TEST(EncWAVFormat, SetFormatACMTakesTheRecordFoundUnderTheNamesPassed) {
    auto drivers = MakeBuiltInDrivers();
    const auto vorbis = FakeRecord(0x674f, 2, 48000, 16);
    drivers.push_back(
        MakeFakeDriver("Fake Vorbis", {{0x674f, "Ogg Vorbis", {{vorbis, "48 kHz"}}}}));
    ScopedDriverSet set(std::move(drivers));
    const auto rebuilt = [&](std::size_t length, bool ogg) {
        auto r = vorbis;
        r.resize(length);
        if (ogg) {
            // Bytes 4 and 5 are the low half of the record's sample rate: 68 + 172 * 256 = 44100.
            // The upper half is already zero, as 48000 also fits in 16 bits.
            r[4] = 68;
            r[5] = 172;
        }
        return r;
    };
    // The steps share one writer and their order matters: a failing step expects the record and
    // tag left by the step before or by setBefore. In the last one "Ogg Vorbi" still finds the
    // codec, but the name passed is not the exact Ogg Vorbis tag, so the record stays as found and
    // is stored under the shorter name.
    const struct {
        const char* tag;
        const char* format;
        std::optional<std::vector<uint8_t>> setBefore; // a record chosen by SetFormat first
        ErrorKind failure;                             // None: found
        std::vector<uint8_t> record;
        const char* storedTag;
    } steps[] = {
        {"PCM", "22.050 kHz, 8 Bit, Mono", std::nullopt, ErrorKind::None, Pcm(22050, 1, 8), "PCM"},
        {"No such tag", "nothing", Pcm(8000, 2, 16), ErrorKind::UnknownTag, Pcm(8000, 2, 16),
         "between"},
        {"PCM", "nothing", std::nullopt, ErrorKind::UnknownFormat, Pcm(8000, 2, 16), "between"},
        {"Ogg Vorbis", "48 kHz", std::nullopt, ErrorKind::None, rebuilt(2822, true), "Ogg Vorbis"},
        {"Ogg Vorbis", "nothing", std::nullopt, ErrorKind::UnknownFormat, rebuilt(2822, true),
         "Ogg Vorbis"},
        {"Ogg Vorbi", "48 kHz", std::nullopt, ErrorKind::None, vorbis, "Ogg Vorbi"},
    };
    EncWAV w;
    Catalogue catalogue;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tag);
        if (s.setBefore) {
            w.SetFormat(*s.setBefore, "chosen", "between");
        }
        if (s.failure == ErrorKind::None) {
            EXPECT_EQ(w.SetFormatACM(catalogue, s.tag, s.format), 0);
        } else {
            try {
                w.SetFormatACM(catalogue, s.tag, s.format);
                // Reached only if nothing was thrown; without it a lookup that wrongly succeeds
                // would go unnoticed at this point. Both kinds of failure carry the number 5, so
                // only the kind tells them apart.
                ADD_FAILURE() << "no error";
            } catch (const AutomationError& e) {
                EXPECT_EQ(e.kind(), s.failure);
                EXPECT_EQ(e.number(), 5);
            }
        }
        EXPECT_EQ(w.FormatTag(), s.storedTag);
        EXPECT_EQ(Record(w), s.record);
    }
}

TEST(EncWAVFormat, SetFormatACMBeforeAnyFoundFormatFailsAndChangesNothing) {
    // A search result belongs to its catalogue: a fresh one has never found any.
    std::thread([] {
        EncWAV w;
        Catalogue catalogue;
        try {
            w.SetFormatACM(catalogue, "No such tag", "nothing");
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::UnknownTag);
            EXPECT_EQ(e.number(), 5);
            EXPECT_EQ(e.description(), "no installed tag is named \"No such tag\"");
        }
        EXPECT_EQ(w.FormatTag(), "PCM");
        EXPECT_EQ(w.FormatID(), "44.1 kHz 16 Bit Stereo");
        EXPECT_EQ(Record(w), Pcm(44100, 2, 16));
        // The failed search leaves the catalogue usable: the same one then finds a PCM format.
        EXPECT_EQ(w.SetFormatACM(catalogue, "PCM", "22.050 kHz, 8 Bit, Mono"), 0);
        EXPECT_EQ(Record(w), Pcm(22050, 1, 8));
    }).join();
}

} // namespace
} // namespace sonabrix
