/*
 * Checks streams through the public handle-based calls: opening, argument checks, header
 * preparation, and sizes. The first three tests use fake drivers that accept a single source tag,
 * which makes the choice of driver and the byte counts predictable. The last one runs the real PCM
 * converter over pairs of standard formats and holds acmStreamSize to what acmStreamConvert then
 * does. The order throughout is open, prepare, convert, unprepare, close.
 */
#include <gtest/gtest.h>

#include "FakeBlockCodec.h"
#include "FakeDrivers.h"
#include "TestSupport.h"
#include "codecs/BuiltInDrivers.h"
#include "platform/acm/Acm.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using test::FakeBlockCodec;
using test::FakeRecord;

// A driver whose conversions accept only records of its own tag as source.
std::shared_ptr<test::FakeDriver> BlockDriver(const std::string& name, uint16_t tag) {
    auto d = test::MakeFakeDriver(name, {});
    // The tag is captured by value because the lambda runs after this function has returned. A
    // null result is how the driver refuses a pair; the destination is not looked at.
    d->conversion = [tag](std::span<const uint8_t> src,
                          std::span<const uint8_t>) -> std::unique_ptr<AcmConversion> {
        if (ReadWaveFormat(src).wFormatTag != tag) {
            return nullptr;
        }
        // Four source bytes give two, with no tail at the end.
        return std::make_unique<FakeBlockCodec>(4, 2, 0);
    };
    return d;
}

// Returns 0 when the open leaves the handle untouched. It uses EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value, so callers check the handle where they
// depend on it.
HACMSTREAM Open(std::span<const uint8_t> src, std::span<const uint8_t> dst, MMRESULT expect = 0) {
    HACMSTREAM has = 0;
    EXPECT_EQ(acmStreamOpen(&has, 0, src, dst, nullptr, 0, 0, 0), expect);
    return has;
}

TEST(AcmStreams, OpenPicksTheFirstDriverThatConverts) {
    auto refuses = BlockDriver("R", 0x99);
    auto takes = BlockDriver("T", 0x50);
    ScopedDriverSet set({refuses, takes});
    const auto src = FakeRecord(0x50);
    const auto dst = FakeRecord(1);
    const HACMSTREAM has = Open(src, dst);
    EXPECT_NE(has, 0u);
    EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
    // The first close ended the handle's life, so a second one finds no stream.
    EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_INVALHANDLE);

    Open(FakeRecord(0x51), dst, ACMERR_NOTPOSSIBLE);
    // A query only asks whether the conversion is possible, so it needs no place for a handle and
    // leaves nothing to close.
    EXPECT_EQ(acmStreamOpen(nullptr, 0, src, dst, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), 0u);
    EXPECT_EQ(
        acmStreamOpen(nullptr, 0, FakeRecord(0x51), dst, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
        ACMERR_NOTPOSSIBLE);

    // A driver handle limits the search to that driver.
    HACMDRIVERID first = 0;
    acmDriverEnum(
        [&](HACMDRIVERID id, uintptr_t, uint32_t) {
            first = id;
            // Stops at the first driver, the one for tag 0x99 that refuses this source.
            return false;
        },
        0, 0);
    HACMDRIVER had = 0;
    // Must succeed for the next check to mean anything: a handle of 0 would search both drivers
    // and find the one that converts.
    ASSERT_EQ(acmDriverOpen(had, first, 0), 0u);
    HACMSTREAM viaHandle = 0;
    EXPECT_EQ(acmStreamOpen(&viaHandle, had, src, dst, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    acmDriverClose(had, 0);
}

TEST(AcmStreams, RecordsAndArgumentsAreChecked) {
    ScopedDriverSet set({BlockDriver("T", 0x50)});
    auto truncated = FakeRecord(0x50, 1, 8000, 0, std::vector<uint8_t>(4));
    truncated.resize(20); // cbSize says 4 extra bytes, the record holds 2
    const auto dst = FakeRecord(1);
    HACMSTREAM has = 0;
    EXPECT_EQ(acmStreamOpen(&has, 0, truncated, dst, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    // Sixteen bytes end before cbSize. The answer is INVALPARAM and not NOTPOSSIBLE, although the
    // driver would refuse tag 1 as well, so a bad record is reported ahead of a missing
    // conversion.
    EXPECT_EQ(acmStreamOpen(&has, 0, std::span(dst).first(16), dst, nullptr, 0, 0, 0),
              MMSYSERR_INVALPARAM);
    // Without the query flag a null handle pointer is an error.
    EXPECT_EQ(acmStreamOpen(nullptr, 0, FakeRecord(0x50), dst, nullptr, 0, 0, 0),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmStreamOpen(&has, 0, FakeRecord(0x50), dst, nullptr, 0, 0, 0x8),
              MMSYSERR_INVALFLAG);
    uint32_t n = 0;
    EXPECT_EQ(acmStreamSize(12345, 10, n, 0), MMSYSERR_INVALHANDLE);
}

TEST(AcmStreams, ConvertNeedsAHeaderPreparedForTheStream) {
    ScopedDriverSet set({BlockDriver("T", 0x50)});
    const HACMSTREAM a = Open(FakeRecord(0x50), FakeRecord(1));
    const HACMSTREAM b = Open(FakeRecord(0x50), FakeRecord(1));
    std::vector<uint8_t> src(8, 1), dst(8);
    ACMSTREAMHEADER h;
    h.pbSrc = src.data();
    h.cbSrcLength = 8;
    h.pbDst = dst.data();
    h.cbDstLength = 8;
    EXPECT_EQ(acmStreamConvert(a, h, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(a, h, 0), MMSYSERR_NOERROR);
    EXPECT_NE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED, 0u);
    // Preparation ties the header to stream a; an equal stream opened with the same formats does
    // not accept it.
    EXPECT_EQ(acmStreamConvert(b, h, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamConvert(a, h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 8u);
    // Two blocks of 4 bytes give 2 * 2 = 4.
    EXPECT_EQ(h.cbDstLengthUsed, 4u);
    EXPECT_NE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE, 0u);
    // The refused attempt leaves the header prepared for a, as the next call shows.
    EXPECT_EQ(acmStreamUnprepareHeader(b, h, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamUnprepareHeader(a, h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(a, h, 0), ACMERR_UNPREPARED);
    ACMSTREAMHEADER noBuffer;
    noBuffer.cbSrcLength = 4;
    EXPECT_EQ(acmStreamPrepareHeader(a, noBuffer, 0), MMSYSERR_INVALPARAM);
    acmStreamClose(a, 0);
    acmStreamClose(b, 0);
}

// The PCM converter's standard formats.
std::vector<std::vector<uint8_t>> PcmStandardFormats() {
    std::vector<FormatInfo> formats;
    EXPECT_EQ(MakeBuiltInDrivers().at(0)->Formats(WAVE_FORMAT_PCM, formats), 0u);
    std::vector<std::vector<uint8_t>> records;
    for (auto& f : formats) {
        records.push_back(f.record);
    }
    return records;
}

// Converts src through a fresh stream in one START | END call into a dst of `room` bytes and
// then asks once more with END: everything must be taken and handed out the first time.
TEST(AcmStreams, SizeBoundsHoldForEveryStandardPcmPair) {
    ScopedDriverSet set({MakeBuiltInDrivers().at(0)});
    // The first grid of 8 and 16 bits, mono and stereo; the later ones have their own tests.
    auto formats = PcmStandardFormats();
    // Guards the resize, which would otherwise pad a short list with empty records.
    ASSERT_GE(formats.size(), 32u);
    formats.resize(32);
    for (const auto& from : formats) {
        const WAVEFORMATEX wf = ReadWaveFormat(from);
        // A quarter of a second, rounded down to whole blocks so that all of it can be consumed.
        // For 22.05 kHz 16-bit stereo, 22050 bytes become 5512 * 4 = 22048.
        const auto input = test::NoiseBytes(
            wf.nAvgBytesPerSec / 4 / wf.nBlockAlign * wf.nBlockAlign, wf.nSamplesPerSec);
        for (const auto& to : formats) {
            const WAVEFORMATEX wt = ReadWaveFormat(to);
            SCOPED_TRACE(std::to_string(wf.nSamplesPerSec) + "/" + std::to_string(wf.nChannels) +
                         "/" + std::to_string(wf.wBitsPerSample) + " to " +
                         std::to_string(wt.nSamplesPerSec) + "/" + std::to_string(wt.nChannels) +
                         "/" + std::to_string(wt.wBitsPerSample));
            HACMSTREAM has = Open(from, to);
            ASSERT_NE(has, 0u);
            uint32_t bound = 0;
            ASSERT_EQ(acmStreamSize(has, static_cast<uint32_t>(input.size()), bound,
                                    ACM_STREAMSIZEF_SOURCE),
                      0u);
            std::vector<uint8_t> src = input;
            // Exactly the promised size, so a bound that is too small shows up as output left for
            // the second call.
            std::vector<uint8_t> dst(bound);
            ACMSTREAMHEADER h;
            h.pbSrc = src.data();
            h.cbSrcLength = static_cast<uint32_t>(src.size());
            h.pbDst = dst.data();
            h.cbDstLength = bound;
            ASSERT_EQ(acmStreamPrepareHeader(has, h, 0), 0u);
            ASSERT_EQ(acmStreamConvert(has, h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END),
                      0u);
            EXPECT_EQ(h.cbSrcLengthUsed, src.size());
            const auto frames = h.cbDstLengthUsed / wt.nBlockAlign;
            // The cast comes before the division by the rate, which keeps the fraction: 5512
            // frames from 22.05 to 8 kHz give about 1999.8. Two frames of slack cover rounding at
            // the ends.
            const double expected = static_cast<double>(input.size() / wf.nBlockAlign) *
                                    wt.nSamplesPerSec / wf.nSamplesPerSec;
            EXPECT_NEAR(frames, expected, 2.0);
            // With no new source, END can only hand out what the stream held back.
            h.cbSrcLength = 0;
            ASSERT_EQ(acmStreamConvert(has, h, ACM_STREAMCONVERTF_END), 0u);
            EXPECT_EQ(h.cbDstLengthUsed, 0u) << "not drained by the first call";

            // The source size for a destination size: whole source blocks whose output fits.
            const uint32_t room = wt.nAvgBytesPerSec / 8;
            uint32_t fits = 0;
            ASSERT_EQ(acmStreamSize(has, room, fits, ACM_STREAMSIZEF_DESTINATION), 0u);
            EXPECT_EQ(fits % wf.nBlockAlign, 0u);
            // Stops before the conversion below could read past the end of src.
            ASSERT_LE(fits, src.size());
            h.cbSrcLength = fits;
            h.cbDstLength = room;
            // START begins afresh on the stream that END finished. BLOCKALIGN without END checks
            // the size as a mid-stream caller would use it, and the prepared header is reused with
            // shorter lengths.
            ASSERT_EQ(
                acmStreamConvert(has, h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN),
                0u);
            EXPECT_EQ(h.cbSrcLengthUsed, fits);
            EXPECT_LE(h.cbDstLengthUsed, room);
            // Comes before the close, since it needs a stream handle that is still valid.
            acmStreamUnprepareHeader(has, h, 0);
            acmStreamClose(has, 0);
        }
    }
}

} // namespace
} // namespace sonabrix
