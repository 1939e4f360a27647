/*
 * Drives cPCM from a source to its last output byte and checks the bytes, the chunk borders, the
 * output format and the moment the end is reported. Most tests set up a WAV file or a
 * MemorySource, open it with InitConversion and let Pull alternate between fetching a chunk and
 * asking EndOfStream. Where a test needs certain drivers, a ScopedDriverSet puts them in force
 * while its scope lasts, and it must stand before the converter is opened. DepthDriver stands in
 * for a block codec, so that depth negotiation, carried input and held-back output can be provoked
 * at will.
 */
#include "engine/cPCM.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <thread>

#include <sonabrix/cSonabrix.h>

#include "FakeBlockCodec.h"
#include "FakeDrivers.h"
#include "MemorySource.h"
#include "PcmTestKit.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "fileio/PcmFormat.h"
#include "platform/Bytes.h"
#include "platform/acm/DriverRegistry.h"
#include "sources/DecWAV.h"

namespace sonabrix {
namespace {

using test::MemorySource;

constexpr std::size_t kChunk = 8000;

std::vector<uint8_t> PcmRecord(int32_t rate, int16_t channels, int16_t bits) {
    // The first 18 bytes are a plain WAVEFORMATEX, with its closing cbSize field.
    const auto r = MakePCMFormat(rate, channels, bits);
    return {r.begin(), r.begin() + 18};
}

// The record of one complete pull. Entry i of sizes and of ends belongs to the same chunk, and
// bytes holds all chunks joined, so two ways of pulling can be compared field by field.
struct Pulled {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> sizes;
    std::vector<bool> ends;
    int lent = 0; // chunks NextSamples left where they were
};

enum class Pulling { ByGetSamples, ByNextSamples };

// Pulls chunks the way a run does: GetSamples (or NextSamples), then EndOfStream, until it
// turns true. A lent chunk is read after EndOfStream, as a run encodes it.
Pulled Pull(cPCM& pcm, std::size_t chunk = kChunk, Pulling how = Pulling::ByGetSamples) {
    Pulled p;
    std::vector<uint8_t> buf(chunk);
    // The bound turns a converter that never ends into a test failure instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
        std::span<const uint8_t> got;
        if (how == Pulling::ByGetSamples) {
            // Starting from -1 shows up a call that succeeds without setting the count; the max
            // below keeps such a value from becoming a huge size.
            int32_t n = -1;
            EXPECT_TRUE(pcm.GetSamples(buf, n));
            got = std::span(buf).first(static_cast<std::size_t>(std::max(n, 0)));
        } else {
            got = pcm.NextSamples(buf);
            // A chunk that starts anywhere but at the caller's buffer was not copied into it, so
            // it counts as lent.
            p.lent += got.data() != buf.data() ? 1 : 0;
        }
        // This call comes before the bytes are copied out, so a lent chunk must survive it. If
        // EndOfStream overwrote the block behind the span, the collected bytes would differ from
        // the expected ones.
        p.ends.push_back(pcm.EndOfStream());
        p.bytes.insert(p.bytes.end(), got.begin(), got.end());
        p.sizes.push_back(static_cast<int32_t>(got.size()));
        // The chunk that brought the end is already recorded, so sizes counts it too, even when it
        // is empty.
        if (p.ends.back()) {
            return p;
        }
    }
    ADD_FAILURE() << "EndOfStream never turned true";
    return p;
}

std::shared_ptr<DecWAV> WavSource(test::TempDir& dir, const std::vector<uint8_t>& data) {
    const auto path = dir.File("in.wav");
    test::WriteFile(path, test::BuildRiff({test::PcmFmtChunk(44100, 2, 16),
                                           test::Chunk{"data", data, std::nullopt, true}}));
    auto source = std::make_shared<DecWAV>();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_EQ(source->OpenSource(path), SourceStatus::Ok);
    return source;
}

TEST(cPCM, TwelveAndAHalfChunksFromAWavFile) {
    test::TempDir dir;
    // 12 * 8000 + 4000 = 100000 bytes, so the thirteenth chunk is the short one, and the end may
    // be reported with it but not with the twelfth.
    const auto data = test::NoiseBytes(12 * kChunk + kChunk / 2);
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(WavSource(dir, data), nullptr, false));
    EXPECT_EQ(pcm.OutputSamplerate(), 44100);
    EXPECT_EQ(pcm.OutputChannels(), 2);
    EXPECT_EQ(pcm.OutputBitsPerSample(), 16);
    const auto p = Pull(pcm);
    ASSERT_EQ(p.sizes.size(), 13u);
    EXPECT_EQ(p.sizes[11], static_cast<int32_t>(kChunk));
    EXPECT_EQ(p.sizes[12], static_cast<int32_t>(kChunk / 2));
    EXPECT_FALSE(p.ends[11]);
    EXPECT_EQ(p.bytes, data);
}

TEST(cPCM, ChunkEndingExactlyAtTheEnd) {
    const auto data = test::NoiseBytes(12 * kChunk);
    {
        // The WAV source reports the end together with its last data.
        test::TempDir dir;
        cPCM pcm;
        ASSERT_TRUE(pcm.InitConversion(WavSource(dir, data), nullptr, false));
        const auto p = Pull(pcm);
        ASSERT_EQ(p.sizes.size(), 12u);
        EXPECT_EQ(p.sizes.back(), static_cast<int32_t>(kChunk));
        EXPECT_EQ(p.bytes, data);
    }
    {
        // A source whose last data comes with status 0: one more, empty chunk ends it.
        auto source = std::make_shared<MemorySource>(PcmRecord(44100, 2, 16), data);
        source->endWithLastData = false;
        // Two reads of 48000 bytes cover the data. As neither of them reports the end, the
        // converter cannot know after the twelfth chunk that nothing follows.
        source->maxPerRead = data.size() / 2;
        cPCM pcm;
        ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
        const auto p = Pull(pcm);
        ASSERT_EQ(p.sizes.size(), 13u);
        EXPECT_FALSE(p.ends[11]);
        EXPECT_EQ(p.sizes.back(), 0);
        EXPECT_EQ(p.bytes, data);
    }
}

TEST(cPCM, EmptyRequestsAndAConverterNeverInitialised) {
    cPCM idle;
    std::vector<uint8_t> buf(10);
    // 77 is a marker: a refused call must leave the caller's count untouched.
    int32_t got = 77;
    EXPECT_FALSE(idle.GetSamples(buf, got));
    EXPECT_EQ(got, 77);
    EXPECT_FALSE(idle.EndOfStream());
    EXPECT_EQ(idle.OutputSamplerate(), 0);

    auto source = std::make_shared<MemorySource>(PcmRecord(8000, 1, 16), test::NoiseBytes(100));
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
    // An empty request succeeds with 0 bytes. The read count of 0 below shows that neither it nor
    // the opening took data from the source.
    EXPECT_TRUE(pcm.GetSamples({}, got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(source->reads, 0);
    EXPECT_TRUE(pcm.CloseConverter());
    // Closing is not reaching the end: no data was pulled, and a closed converter answers false,
    // like one never initialised.
    EXPECT_FALSE(pcm.EndOfStream());
}

// A driver taking tag 0x50 to PCM with FakeBlockCodec(6 -> 4 bytes, a tail longer than half a
// second at 800 Hz, so it takes several END calls to drain), recording the
// destination depths it was asked for and refusing the ones in `refused`.
constexpr uint32_t kTail = 2000;

// The driver's callback captures this, so the object has to stay where it was built and outlive
// each use of its driver. Tests declare it before the ScopedDriverSet and the converter for that
// reason.
struct DepthDriver {
    std::vector<int> asked; // each depth once per attempt, however often the service asks
    std::vector<int> refused;
    std::shared_ptr<test::FakeDriver> driver = test::MakeFakeDriver("Depth", {});
    DepthDriver() {
        driver->conversion =
            [this](std::span<const uint8_t> src,
                   std::span<const uint8_t> dst) -> std::unique_ptr<AcmConversion> {
            const int bits = ReadWaveFormat(dst).wBitsPerSample;
            // Only a depth that differs from the last one recorded is added. Requests for 8, 8, 16
            // leave {8, 16}, and the order of attempts stays visible.
            if (asked.empty() || asked.back() != bits) {
                asked.push_back(bits);
            }
            // The depth has been recorded by now, so asked also lists the refused ones. A null
            // result is how the driver turns a format down.
            if (ReadWaveFormat(src).wFormatTag != 0x50 ||
                std::find(refused.begin(), refused.end(), bits) != refused.end()) {
                return nullptr;
            }
            return std::make_unique<test::FakeBlockCodec>(6, 4, kTail);
        };
    }
};

// Builds a mono record for tag 0x50. The 16-bit writes go to offsets 12 and 14, nBlockAlign and
// wBitsPerSample of WAVEFORMATEX; the align of 6 matches the input block of the codec that
// DepthDriver creates.
std::vector<uint8_t> Record0x50(uint16_t bits, uint32_t rate = 8000) {
    auto r = test::FakeRecord(0x50, 1, rate, 16);
    WriteLE16(r, 12, 6); // block align of the fake codec
    WriteLE16(r, 14, bits);
    return r;
}

TEST(cPCM, OutputDepthFollowsTheSourceAndFallsBackOnce) {
    const struct {
        uint16_t bits;
        int16_t depth;
    } depths[] = {{0, 8}, {4, 8}, {8, 8}, {12, 16}, {16, 16}, {24, 16}, {32, 16}};
    // For a compressed source, up to 8 bits, including 0 for a depth not given, asks for 8-bit
    // output, and anything above asks for 16. The data is empty because the depth is settled by
    // the opening alone.
    for (const auto& d : depths) {
        DepthDriver fake;
        ScopedDriverSet set({fake.driver});
        cPCM pcm;
        ASSERT_TRUE(pcm.InitConversion(
            std::make_shared<MemorySource>(Record0x50(d.bits), std::vector<uint8_t>{}), nullptr,
            false));
        EXPECT_EQ(pcm.OutputBitsPerSample(), d.depth) << d.bits;
    }
    {
        // 8 bits refused: the retry asks for 16 with a record rebuilt for 16 bits.
        DepthDriver fake;
        fake.refused = {8};
        ScopedDriverSet set({fake.driver});
        cPCM pcm;
        ASSERT_TRUE(pcm.InitConversion(
            std::make_shared<MemorySource>(Record0x50(0), std::vector<uint8_t>{}), nullptr, false));
        // Exactly two attempts, in this order: the source's own depth, then the other one.
        EXPECT_EQ(fake.asked, (std::vector<int>{8, 16}));
        EXPECT_EQ(pcm.OutputBitsPerSample(), 16);
    }
    {
        // The caller's demand for 16 bits rules out the retry; the source's own does not.
        DepthDriver fake;
        fake.refused = {16};
        ScopedDriverSet set({fake.driver});
        cPCM forced;
        EXPECT_FALSE(forced.InitConversion(
            std::make_shared<MemorySource>(Record0x50(8), std::vector<uint8_t>{}), nullptr, true));
        // Just one attempt was made. The list is shared with the second converter below, whose own
        // request for 16 bits would add no new entry, as 16 is already the last one.
        EXPECT_EQ(fake.asked, (std::vector<int>{16}));
        auto source = std::make_shared<MemorySource>(Record0x50(8), std::vector<uint8_t>{});
        // The source asks for 16 bits here, not the caller. With 16 refused, the opening still
        // succeeds by falling back to 8.
        source->force16 = true;
        cPCM retried;
        ASSERT_TRUE(retried.InitConversion(source, nullptr, false));
        EXPECT_EQ(retried.OutputBitsPerSample(), 8);
    }
}

TEST(cPCM, CarriedBytesAndTheHeldBackTailAllComeOut) {
    DepthDriver fake;
    ScopedDriverSet set({fake.driver});
    const auto data = test::NoiseBytes(5000 + 4);
    // A rate of 800 Hz makes half a second 800 bytes: many blocks, many reads.
    auto source = std::make_shared<MemorySource>(Record0x50(16, 800), data);
    // 1001 = 166 * 6 + 5, so the first read leaves 5 bytes over that must be kept and joined with
    // the next read. The whole input of 5004 bytes is 834 full blocks.
    source->maxPerRead = 1001; // reads that end inside codec blocks
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
    // Chunks of 300 do not divide the 800-byte blocks, so some chunks are put together from the
    // end of one block and the start of the next.
    const auto p = Pull(pcm, 300);
    EXPECT_EQ(p.bytes, test::FakeBlockEncode(data, 6, 4, kTail));
}

// Runs each case through both ways of pulling and demands the same bytes, chunk sizes and end
// reports; only where the chunk lies in memory may differ.
TEST(cPCM, NextSamplesLendsWhatGetSamplesWouldCopy) {
    DepthDriver fake;
    auto drivers = MakeBuiltInDrivers();
    // The cases mix plain PCM with tag 0x50, so the fake driver joins the built-in ones instead of
    // replacing them.
    drivers.push_back(fake.driver);
    ScopedDriverSet set(drivers);
    // Blocks hold half a second of output: 88200 bytes at 44100 Hz stereo, 8000 bytes at 8000 Hz
    // mono, both 16-bit. In the first case eleven chunks end at 88000, and the twelfth crosses the
    // block's end at 88200, so it cannot be lent.
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        std::size_t bytes;
        std::size_t chunk;
        std::size_t maxPerRead;
        bool lends; // some chunks lie inside a block
    } cases[] = {
        {"PCM in 88200-byte blocks", PcmRecord(44100, 2, 16), 12 * kChunk + kChunk / 2, kChunk,
         SIZE_MAX, true},
        {"carried bytes and a held-back tail", Record0x50(16, 800), 5004, 300, 1001, true},
        // Each second chunk ends a block; the last one's block is where EndOfStream drains
        // the stream, so none may be lent.
        {"chunks ending blocks", PcmRecord(8000, 1, 16), 16000, 4000, SIZE_MAX, false},
        {"chunks as long as a block", PcmRecord(8000, 1, 16), 30000, kChunk, SIZE_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = test::NoiseBytes(c.bytes);
        Pulled pulled[2];
        for (const Pulling how : {Pulling::ByGetSamples, Pulling::ByNextSamples}) {
            // Each way gets a source and a converter of its own, since pulling uses the source up.
            auto source = std::make_shared<MemorySource>(c.record, data);
            source->maxPerRead = c.maxPerRead;
            cPCM pcm;
            ASSERT_TRUE(pcm.InitConversion(source, nullptr, false));
            // The enum's value is the index: 0 for GetSamples, 1 for NextSamples.
            pulled[static_cast<int>(how)] = Pull(pcm, c.chunk, how);
        }
        EXPECT_EQ(pulled[1].bytes, pulled[0].bytes);
        EXPECT_EQ(pulled[1].sizes, pulled[0].sizes);
        EXPECT_EQ(pulled[1].ends, pulled[0].ends);
        EXPECT_EQ(pulled[1].lent > 0, c.lends);
        // At least one chunk in each case has to be copied, so lending must never be taken for
        // granted by a caller.
        EXPECT_LT(pulled[1].lent, static_cast<int>(pulled[1].sizes.size()));
    }
}

// Little-endian bytes of `bits`-wide words.
std::vector<uint8_t> Words(unsigned bits, std::initializer_list<uint64_t> values) {
    std::vector<uint8_t> out;
    for (const uint64_t v : values) {
        for (unsigned b = 0; b < bits / 8; ++b) {
            out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    return out;
}

TEST(cPCM, DeeperSourcesKeepTheirDepthAndFloatItsBits) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    // These values also show the rounding when 16 bits are forced: 0x123456 goes down to 0x1234,
    // 0xFEDCBA up to 0xFEDD, the exact half 0x000080 up to 0x0001, and 0x7FFFFF is held at 0x7FFF
    // because rounding up would overflow.
    const auto s24 = Words(24, {0x000001, 0x7FFFFF, 0x800000, 0x123456, 0xFEDCBA, 0x000080});
    const auto s32 = Words(32, {0x00000001, 0x7FFFFFFF, 0x80000000, 0x12345678});
    // 64-bit integers keep their high 32 bits, rounded to the nearest.
    const auto s64 =
        Words(64, {0x0000000180000000, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFF00000000, 0x123456787FFFFFFF});
    // 0x0000000180000000 is 1 and exactly a half, which goes up to 2. The largest value would
    // round past the range and stays at 0x7FFFFFFF, and 0x123456787FFFFFFF is just below a half,
    // so its high part is unchanged.
    const auto s64As32 = Words(32, {0x00000002, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678});
    // Values no 16-bit step holds: a denormal, a NaN's payload, the largest float below 1.
    const auto f32 = Words(32, {0x00000001, 0x7FC01234, 0x3F7FFFFF, 0xBF800000});
    // The smallest denormal, the largest double below 1, -2^63 far outside the nominal range, and
    // the double nearest to 0.1. Any scaling or clipping on the way would change at least one of
    // them.
    const auto f64 =
        Words(64, {0x0000000000000001, 0x3FEFFFFFFFFFFFFF, 0xC3E0000000000000, 0x3FB999999999999A});
    const auto floatRecord = [](uint16_t bits) {
        return MakeSampleRecord(44100, 2, bits, WAVE_FORMAT_IEEE_FLOAT);
    };
    // Integer PCM keeps its depth up to 32 bits without being asked. Floating point is kept only
    // on request and otherwise becomes 16-bit PCM, and a forced 16 bits wins over keeping floats,
    // as the last case shows.
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        std::vector<uint8_t> data;
        bool keepFloat;
        bool force16;
        int16_t depth;
        uint16_t tag;
        std::vector<uint8_t> expected; // empty: only the depth is checked
    } cases[] = {
        {"24 bits", PcmRecord(44100, 2, 24), s24, false, false, 24, WAVE_FORMAT_PCM, s24},
        {"32 bits", PcmRecord(44100, 2, 32), s32, false, false, 32, WAVE_FORMAT_PCM, s32},
        {"64 bits as 32", MakeSampleRecord(44100, 2, 64), s64, false, false, 32, WAVE_FORMAT_PCM,
         s64As32},
        {"extensible 24 bits in 6 channels", SampleRecord(WAVE_FORMAT_PCM, 48000, 6, 24, 0x60F),
         s24, false, false, 24, WAVE_FORMAT_PCM, s24},
        {"Ambisonic B-format 24 bits", test::AmbisonicRecord(48000, 2, 24, WAVE_FORMAT_PCM), s24,
         false, false, 24, WAVE_FORMAT_PCM, s24},
        {"float kept", floatRecord(32), f32, true, false, 32, WAVE_FORMAT_IEEE_FLOAT, f32},
        {"double kept", floatRecord(64), f64, true, false, 64, WAVE_FORMAT_IEEE_FLOAT, f64},
        {"float as 16 bits unless kept",
         floatRecord(32),
         f32,
         false,
         false,
         16,
         WAVE_FORMAT_PCM,
         {}},
        {"24 bits forced to 16", PcmRecord(44100, 2, 24), s24, false, true, 16, WAVE_FORMAT_PCM,
         Words(16, {0x0000, 0x7FFF, 0x8000, 0x1234, 0xFEDD, 0x0001})},
        {"float kept, forced to 16", floatRecord(32), f32, true, true, 16, WAVE_FORMAT_PCM, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cPCM pcm;
        // Set before the opening, because InitConversion is what settles the output format.
        pcm.SetKeepFloat(c.keepFloat);
        ASSERT_TRUE(pcm.InitConversion(std::make_shared<MemorySource>(c.record, c.data), nullptr,
                                       c.force16));
        EXPECT_EQ(pcm.OutputBitsPerSample(), c.depth);
        // The six-channel output must carry a channel mask and still count as PCM, so the
        // effective tag is compared, not the raw one.
        EXPECT_EQ(EffectiveFormatTag(pcm.OutputRecord()), c.tag);
        // Multichannel samples keep their speakers; stereo ones need no mask to say them.
        const bool surround = ReadWaveFormat(c.record).nChannels > 2;
        EXPECT_EQ(ExtensibleChannelMask(pcm.OutputRecord()),
                  surround ? ExtensibleChannelMask(c.record) : 0u);
        const auto p = Pull(pcm);
        if (!c.expected.empty()) {
            EXPECT_EQ(p.bytes, c.expected);
        }
    }
}

// A hook that inverts each sample in place, so its effect is visible in the output, and counts its
// calls.
struct Negate : cCallback {
    int calls = 0;
    void Samples(std::span<int16_t> samples, int32_t datalength, int16_t channels) override {
        ++calls;
        EXPECT_EQ(channels, 2);
        // datalength is in bytes and covers both channels, so half of it is the number of samples
        // to change.
        for (int32_t i = 0; i < datalength / 2; ++i) {
            samples[static_cast<std::size_t>(i)] =
                static_cast<int16_t>(-samples[static_cast<std::size_t>(i)]);
        }
    }
};

TEST(cPCM, TheHookSeesSixteenBitBlocksAndMayChangeThem) {
    // -32768 is absent on purpose of the arithmetic: its negation, 32768, does not fit in 16 bits.
    // The six samples fit in one block, hence the single call expected below.
    const std::vector<int16_t> samples = {100, -200, 300, -400, 32767, -32767};
    Negate hook;
    {
        auto source =
            std::make_shared<MemorySource>(PcmRecord(8000, 2, 16), test::Int16Bytes(samples));
        cPCM pcm;
        ASSERT_TRUE(pcm.InitConversion(source, &hook, false));
        const auto p = Pull(pcm);
        std::vector<int16_t> negated;
        for (auto s : samples) {
            negated.push_back(static_cast<int16_t>(-s));
        }
        EXPECT_EQ(p.bytes, test::Int16Bytes(negated));
        EXPECT_EQ(hook.calls, 1);
    }
    auto eightBit = std::make_shared<MemorySource>(PcmRecord(8000, 2, 8), test::NoiseBytes(4000));
    cPCM pcm;
    ASSERT_TRUE(pcm.InitConversion(eightBit, &hook, false));
    EXPECT_EQ(Pull(pcm).bytes.size(), 4000u);
    // The same hook object serves all three conversions, so a count still at 1 proves that the
    // 8-bit run passed it by. The output size shows that the data came through all the same.
    EXPECT_EQ(hook.calls, 1);
    // Nor does it see 24-bit blocks: the hook takes 16-bit samples only.
    auto deep = std::make_shared<MemorySource>(PcmRecord(8000, 2, 24), test::NoiseBytes(6000));
    cPCM wide;
    ASSERT_TRUE(wide.InitConversion(deep, &hook, false));
    EXPECT_EQ(Pull(wide).bytes.size(), 6000u);
    EXPECT_EQ(hook.calls, 1);
}

// What a run asks goes in with its opening and stays there: a control's dithered run leaves
// nothing on its thread for the next converter, and a converter asked to dither does.
TEST(cPCM, ARunsSettingsGoInWithItsOpening) {
    const auto source = test::Fixture("pcm_s24_mono_22050.wav");
    // Reduces the 24-bit file to 16 bits with the given settings. Source and converter are new on
    // each call, so a difference between two results can come only from the settings or from state
    // left outside them.
    const auto reduced = [&](const StreamSettings& settings) {
        auto wav = std::make_shared<DecWAV>();
        EXPECT_EQ(wav->OpenSource(source), SourceStatus::Ok);
        cPCM pcm;
        pcm.SetStreamSettings(settings);
        EXPECT_TRUE(pcm.InitConversion(wav, nullptr, true));
        return Pull(pcm).bytes;
    };
    std::vector<uint8_t> elsewhere;
    // The reference is made on a thread of its own, which no earlier conversion has touched. The
    // join comes before the result is read, so the two threads never use the vector at once.
    std::thread([&] { elsewhere = reduced({}); }).join();
    test::TempDir dir;
    cSonabrix control;
    control.Init();
    // This dithered run takes place on the test's own thread. Were its setting kept per thread,
    // the plain reduction that follows would pick it up and differ from the reference.
    control.Dither(true);
    control.SetFormat("PCM", "22.050 kHz, 16 Bit, Mono");
    control.SourceFile(source);
    control.Destination(dir.File("dithered.wav"));
    EXPECT_EQ(control.ConvertX(), 0);
    EXPECT_EQ(reduced({}), elsewhere);
    // Guards the comparison above: if dither changed nothing in this file, equal results would
    // prove nothing.
    EXPECT_NE(reduced({.dither = true}), elsewhere);
}

// A conversion a missing codec library stopped says which, and the next one says nothing of it.
TEST(cPCM, AMissingLibraryComesBackWithTheFailedOpening) {
    auto missing = test::MakeFakeDriver("Missing", {});
    missing->missingLibrary = "libfake.so.0 could not be loaded (test)";
    test::TempDir dir;
    // Writes the small WAV file anew and opens it, so each attempt starts with an unread source.
    const auto wav = [&] {
        auto s = std::make_shared<DecWAV>();
        test::WriteFile(dir.File("in.wav"), test::PcmWav(8000, 1, 16, 1));
        EXPECT_EQ(s->OpenSource(dir.File("in.wav")), SourceStatus::Ok);
        return s;
    };
    cPCM pcm;
    {
        ScopedDriverSet set({missing});
        EXPECT_FALSE(pcm.InitConversion(wav(), nullptr, false));
        EXPECT_EQ(pcm.MissingLibrary(), "libfake.so.0 could not be loaded (test)");
    }
    {
        // With no drivers at all the opening fails again, but no library is to blame. The text of
        // the previous failure must be gone, or it would name the wrong cause.
        ScopedDriverSet set({});
        EXPECT_FALSE(pcm.InitConversion(wav(), nullptr, false));
        EXPECT_EQ(pcm.MissingLibrary(), "");
    }
    // Both driver sets have gone out of scope, so the usual drivers apply again. The same
    // converter object opens normally after two failed attempts.
    EXPECT_TRUE(pcm.InitConversion(wav(), nullptr, false));
    EXPECT_EQ(pcm.MissingLibrary(), "");
}

} // namespace
} // namespace sonabrix
