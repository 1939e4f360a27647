// Streams that no single installed driver converts, composed through PCM: opened, sized and
// converted through the public calls with the real drivers, they keep the rules of every stream.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "FakeBlockCodec.h"
#include "FakeDrivers.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "codecs/BuiltInDrivers.h"
#include "codecs/CodecRecords.h"
#include "codecs/gsm/GsmFormat.h"
#include "codecs/ima/ImaAdpcmFormat.h"
#include "codecs/mp3/Mp3StandardFormats.h"
#include "platform/Bytes.h"
#include "platform/acm/Acm.h"
#include "platform/acm/DriverRegistry.h"
#include "platform/acm/WaveFormat.h"

namespace sonabrix {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kEnd = ACM_STREAMCONVERTF_END;
constexpr uint32_t kAligned = ACM_STREAMCONVERTF_BLOCKALIGN;
constexpr uint32_t kStart = ACM_STREAMCONVERTF_START;

// Stereo 64-bit float samples: two tones, finer than 16 bits carry.
Bytes Float64Stereo(std::size_t frames, uint32_t rate) {
    Bytes out(frames * 16);
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const double t = static_cast<double>(i / 2) / rate;
        const double v = 0.6 * std::sin(2 * std::numbers::pi * (i % 2 == 0 ? 440 : 1250) * t);
        const auto bits = std::bit_cast<uint64_t>(v);
        WriteLE32(out, 8 * i, static_cast<uint32_t>(bits));
        WriteLE32(out, 8 * i + 4, static_cast<uint32_t>(bits >> 32));
    }
    return out;
}

// 16-bit stereo PCM in the extensible record, which the codecs do not take as it stands.
Bytes ExtensiblePcm16Stereo(uint32_t rate) {
    WAVEFORMATEX w = ReadWaveFormat(Pcm16Record(rate, 2));
    w.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    Bytes extra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    WriteLE16(extra, 0, 16);              // valid bits
    WriteLE32(extra, 2, 3);               // front left and right
    WriteLE32(extra, 6, WAVE_FORMAT_PCM); // subformat, then its GUID tail
    WriteLE32(extra, 10, 0x00100000);
    WriteLE16(extra, 14, 0x0080);
    return MakeWaveFormatRecord(w, extra);
}

// Equal bytes; else where they part, rather than every byte.
testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
    const auto [a, e] = std::ranges::mismatch(actual, expected);
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected, differing from byte " << (a - actual.begin());
}

// A record of a tag no installed driver reads or writes.
Bytes UnknownRecord() {
    return test::FakeRecord(0x7A7A, 1, 16000, 4);
}

struct Wav {
    Bytes record;
    Bytes data;
};

// The format record and the first `dataBytes` of the data of a fixture file.
Wav FixtureWav(const std::string& name, std::size_t dataBytes) {
    const std::string path = test::Fixture(name);
    const Bytes file = test::ReadFile(path);
    const test::ChunkLocation fmt = test::FindChunk(path, "fmt ");
    const test::ChunkLocation data = test::FindChunk(path, "data");
    const std::size_t fmtEnd = std::size_t{static_cast<uint32_t>(fmt.offset)} + fmt.size;
    const std::size_t dataEnd = std::size_t{static_cast<uint32_t>(data.offset)} + dataBytes;
    if (fmt.offset == 0 || data.offset == 0 || fmtEnd > file.size() || dataEnd > file.size() ||
        data.size < dataBytes) {
        ADD_FAILURE() << name << " lacks a format record or " << dataBytes << " bytes of data";
        return {};
    }
    Bytes record(file.begin() + fmt.offset, file.begin() + static_cast<std::ptrdiff_t>(fmtEnd));
    record.resize(std::max<std::size_t>(record.size(), kWaveFormatSize));
    return {record,
            Bytes(file.begin() + data.offset, file.begin() + static_cast<std::ptrdiff_t>(dataEnd))};
}

// A stream opened without a driver handle, closed at the end of the scope.
class Stream {
public:
    Stream(std::span<const uint8_t> src, std::span<const uint8_t> dst, HACMDRIVER had = 0)
        : result_(acmStreamOpen(&has_, had, src, dst, nullptr, 0, 0, 0)) {}
    ~Stream() {
        if (has_ != 0) {
            acmStreamClose(has_, 0);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    HACMSTREAM handle() const { return has_; }
    MMRESULT result() const { return result_; }

    uint32_t Size(uint32_t bytes, uint32_t which) const {
        uint32_t size = 0;
        EXPECT_EQ(acmStreamSize(has_, bytes, size, which), MMSYSERR_NOERROR) << bytes;
        return size;
    }

private:
    HACMSTREAM has_ = 0;
    MMRESULT result_;
};

// Every installed driver, opened, closed at the end of the scope.
class OpenDrivers {
public:
    OpenDrivers() {
        std::vector<HACMDRIVERID> ids;
        acmDriverEnum(
            [&](HACMDRIVERID id, uintptr_t, uint32_t) {
                ids.push_back(id);
                return true;
            },
            0, 0);
        for (const HACMDRIVERID id : ids) {
            HACMDRIVER had = 0;
            EXPECT_EQ(acmDriverOpen(had, id, 0), MMSYSERR_NOERROR);
            handles_.push_back(had);
        }
    }
    ~OpenDrivers() {
        for (const HACMDRIVER had : handles_) {
            acmDriverClose(had, 0);
        }
    }
    OpenDrivers(const OpenDrivers&) = delete;
    OpenDrivers& operator=(const OpenDrivers&) = delete;

    const std::vector<HACMDRIVER>& handles() const { return handles_; }

private:
    std::vector<HACMDRIVER> handles_;
};

MMRESULT Query(std::span<const uint8_t> src, std::span<const uint8_t> dst, HACMDRIVER had = 0) {
    return acmStreamOpen(nullptr, had, src, dst, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
}

// What a caller does: one header prepared for the stream, a source buffer holding what the
// stream left unconsumed followed by what the caller adds, a destination of `room` bytes with a
// guard band behind it. Every call is checked against the stream rules.
class Caller {
public:
    Caller(HACMSTREAM has, uint32_t sourceBlock, uint32_t room, std::size_t capacity)
        : has_(has), block_(sourceBlock), room_(room), src_(capacity), dst_(room + kGuard) {
        header_.pbSrc = src_.data();
        header_.cbSrcLength = static_cast<uint32_t>(src_.size());
        header_.pbDst = dst_.data();
        header_.cbDstLength = room;
        EXPECT_EQ(acmStreamPrepareHeader(has_, header_, 0), MMSYSERR_NOERROR);
    }
    ~Caller() { acmStreamUnprepareHeader(has_, header_, 0); }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // With a room larger than any bound, each call's output is held to the bound of its source.
    void CheckBounds() { checkBounds_ = true; }

    void Add(std::span<const uint8_t> bytes) {
        ASSERT_LE(pending_ + bytes.size(), src_.size());
        std::ranges::copy(bytes, src_.begin() + static_cast<std::ptrdiff_t>(pending_));
        pending_ += bytes.size();
    }

    // One call offering every pending byte; the bytes it produced.
    std::size_t Call(uint32_t flags) {
        std::fill(dst_.begin(), dst_.end(), kGuardByte);
        header_.cbSrcLength = static_cast<uint32_t>(pending_);
        header_.cbDstLength = room_;
        EXPECT_EQ(acmStreamConvert(has_, header_, flags), MMSYSERR_NOERROR);
        const uint32_t used = header_.cbSrcLengthUsed;
        const uint32_t produced = header_.cbDstLengthUsed;
        EXPECT_LE(used, pending_);
        EXPECT_LE(produced, room_);
        EXPECT_TRUE(std::all_of(dst_.begin() + room_, dst_.end(), [](uint8_t b) {
            return b == kGuardByte;
        })) << "written past cbDstLength";
        if ((flags & kEnd) == 0) {
            EXPECT_EQ(used % block_, 0u) << "mid-stream source of " << used << " bytes";
        }
        if (checkBounds_) {
            uint32_t bound = 0;
            EXPECT_EQ(
                acmStreamSize(has_, static_cast<uint32_t>(pending_), bound, ACM_STREAMSIZEF_SOURCE),
                MMSYSERR_NOERROR);
            EXPECT_LE(produced, bound) << "from " << pending_ << " bytes offered";
        }
        const std::size_t taken = std::min<std::size_t>(used, pending_);
        std::memmove(src_.data(), src_.data() + taken, pending_ - taken);
        pending_ -= taken;
        out.insert(out.end(), dst_.begin(), dst_.begin() + std::min(produced, room_));
        ++calls_;
        return produced;
    }

    // END until a call produces nothing; then nothing may be left.
    void Drain() {
        while (Call(kEnd) != 0) {
            ASSERT_LT(calls_, 200000) << "END never drains";
        }
        EXPECT_EQ(pending_, 0u) << "source left at the end";
        EXPECT_EQ(Call(kEnd), 0u) << "more after the stream was drained";
    }

    Bytes out;

private:
    static constexpr std::size_t kGuard = 16;
    static constexpr uint8_t kGuardByte = 0xC5;

    HACMSTREAM has_;
    uint32_t block_;
    uint32_t room_;
    Bytes src_;
    Bytes dst_;
    ACMSTREAMHEADER header_;
    std::size_t pending_ = 0;
    std::size_t calls_ = 0;
    bool checkBounds_ = false;
};

// All of data in one START | END call into a destination of the size the stream gives for it,
// then END until nothing more comes.
Bytes OneShot(const Stream& s, std::span<const uint8_t> data) {
    const uint32_t bound = s.Size(static_cast<uint32_t>(data.size()), ACM_STREAMSIZEF_SOURCE);
    Caller c(s.handle(), 1, bound, data.size());
    c.Add(data);
    c.Call(kStart | kEnd);
    c.Drain();
    return c.out;
}

// How a caller cuts a stream: the sizes of the pieces it adds in turn, the room it gives.
struct Cut {
    const char* name;
    std::vector<std::size_t> pieces;
    uint32_t room;
    bool checkBounds = false;
};

const Cut kCuts[] = {
    {"odd pieces into a small destination", {1, 777, 4099, 13, 2503}, 61},
    {"odd pieces into a large destination", {3331, 1, 65537, 9}, 1u << 20, true},
    {"whole source into a small destination", {1u << 30}, 61},
};

// Converts data on an open stream as the cut says: mid-stream calls with BLOCKALIGN (the first
// with START) as pieces come, END at the end. Stops before the end, abandoning the stream mid-way,
// once `upTo` bytes have been offered.
Bytes ConvertCut(const Stream& s, uint32_t sourceBlock, std::span<const uint8_t> data,
                 const Cut& cut, std::size_t upTo = SIZE_MAX) {
    Caller c(s.handle(), sourceBlock, cut.room, data.size());
    if (cut.checkBounds) {
        c.CheckBounds();
    }
    uint32_t flags = kStart | kAligned;
    std::size_t added = 0;
    for (std::size_t i = 0; added < data.size(); ++i) {
        if (added >= upTo) {
            return c.out;
        }
        const std::size_t n = std::min(cut.pieces[i % cut.pieces.size()], data.size() - added);
        c.Add(data.subspan(added, n));
        added += n;
        c.Call(flags);
        flags = kAligned;
    }
    c.Drain();
    return c.out;
}

struct ChainCase {
    const char* name;
    Bytes source;
    Bytes destination;
    // The PCM the stream goes through, stage by stage.
    std::vector<Bytes> through;
    uint32_t sourceBlock;
    Bytes data;
};

std::vector<ChainCase> ChainCases() {
    // 0.75 s of PCM and an odd number of frames. IMA ADPCM streams ending in a cut block and an
    // MPEG stream ending inside a frame; the longer ones (1.5 s and 2 s) give more PCM than the
    // stages hold between them at once.
    const Bytes pcm = FixtureWav("pcm_s16_stereo_44100.wav", 33077 * 4).data;
    const Wav ima = FixtureWav("ima_ffmpeg_stereo_44100.wav", 65 * 1024 + 500);
    const Bytes imaShort(ima.data.begin(), ima.data.begin() + 30 * 1024 + 500);
    const Wav mp3 = FixtureWav("mp3_stereo_44100_128k.wav", 32000);
    const Wav flt = FixtureWav("float_f32_stereo_22050.wav", 16539 * 8);
    const Bytes pcm44 = Pcm16Record(44100, 2);
    return {
        {"PCM 44.1 kHz stereo to GSM 6.10 8 kHz",
         pcm44,
         GsmRecord(8000),
         {Pcm16Record(8000, 1)},
         4,
         pcm},
        {"PCM 44.1 kHz stereo to MPEG Layer-3 22.05 kHz mono",
         pcm44,
         Mp3StandardFormat(22050, 1, 32).record,
         {Pcm16Record(22050, 1)},
         4,
         pcm},
        {"IMA ADPCM 44.1 kHz stereo to IMA ADPCM 22.05 kHz mono",
         ima.record,
         ImaAdpcmRecord(22050, 1, ImaStandardBlockAlign(22050, 1)),
         {pcm44, Pcm16Record(22050, 1)},
         1024,
         imaShort},
        // No PCM stage; the encoder waits for groups of its long blocks, more at once than the
        // decoder's output the stages hold between them.
        {"IMA ADPCM in 1024-byte blocks to IMA ADPCM in 16384-byte blocks",
         ima.record,
         ImaAdpcmRecord(44100, 2, 16384),
         {pcm44},
         1024,
         ima.data},
        {"MPEG Layer-3 44.1 kHz stereo to PCM 22.05 kHz mono",
         mp3.record,
         Pcm16Record(22050, 1),
         {pcm44},
         1,
         mp3.data},
        // Both ends deeper than 16 bits: the PCM between them keeps 32. (The float codec narrows
        // 64 to 32 bits of the same frames alone, so the mix to mono is what needs the chain.)
        {"64-bit IEEE float to 32-bit IEEE float mono",
         MakeSampleRecord(44100, 2, 64, WAVE_FORMAT_IEEE_FLOAT),
         MakeSampleRecord(44100, 1, 32, WAVE_FORMAT_IEEE_FLOAT),
         {MakeSampleRecord(44100, 2, 32), MakeSampleRecord(44100, 1, 32)},
         16,
         Float64Stereo(22051, 44100)},
        {"IEEE float 22.05 kHz stereo to GSM 6.10 8 kHz",
         flt.record,
         GsmRecord(8000),
         {Pcm16Record(22050, 2), Pcm16Record(8000, 1)},
         8,
         flt.data},
    };
}

// The stream's conversion made stage by stage, each by a stream of its own: what every stage
// gives, the last being the whole conversion.
std::vector<Bytes> StageByStage(const ChainCase& c) {
    std::vector<Bytes> records = {c.source};
    records.insert(records.end(), c.through.begin(), c.through.end());
    records.push_back(c.destination);
    std::vector<Bytes> outputs;
    Bytes data = c.data;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const Stream s(records[i], records[i + 1]);
        EXPECT_EQ(s.result(), MMSYSERR_NOERROR) << c.name << ", stage " << i;
        data = OneShot(s, data);
        outputs.push_back(data);
    }
    return outputs;
}

TEST(ChainedStreams, OpenFindsAWayThroughPcmOnlyWithoutADriverHandle) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    const OpenDrivers drivers;
    const Bytes pcm44 = Pcm16Record(44100, 2);
    // MPEG-2 goes no higher than 160 kbit/s.
    auto mpeg2At320 = Mp3StandardFormat(44100, 1, 320).record;
    WriteLE32(mpeg2At320, 4, 22050);
    struct OpenCase {
        std::string name;
        Bytes source;
        Bytes destination;
        MMRESULT expect;
    };
    std::vector<OpenCase> cases = {
        {"IMA ADPCM to GSM 6.10", ImaAdpcmRecord(44100, 2, 2048), GsmRecord(11025), 0},
        {"GSM 6.10 to MPEG Layer-3 of another rate", GsmRecord(8000),
         Mp3StandardFormat(44100, 2, 128).record, 0},
        {"extensible PCM to IMA ADPCM", ExtensiblePcm16Stereo(44100),
         ImaAdpcmRecord(44100, 2, ImaStandardBlockAlign(44100, 2)), 0},
        {"a source no driver reads", UnknownRecord(), pcm44, ACMERR_NOTPOSSIBLE},
        {"a destination no driver writes", pcm44, UnknownRecord(), ACMERR_NOTPOSSIBLE},
        {"GSM 6.10 in stereo", pcm44, test::FakeRecord(WAVE_FORMAT_GSM610, 2, 8000, 0),
         ACMERR_NOTPOSSIBLE},
        {"MPEG-2 at 320 kbit/s", pcm44, mpeg2At320, ACMERR_NOTPOSSIBLE},
    };
    for (const auto& c : ChainCases()) {
        cases.push_back({c.name, c.source, c.destination, MMSYSERR_NOERROR});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Query(c.source, c.destination), c.expect);
        const Stream s(c.source, c.destination);
        EXPECT_EQ(s.result(), c.expect);
        EXPECT_EQ(s.handle() != 0, c.expect == MMSYSERR_NOERROR);
        // No driver does these alone, and a stream bound to one driver is not composed.
        for (const HACMDRIVER had : drivers.handles()) {
            EXPECT_EQ(Query(c.source, c.destination, had), ACMERR_NOTPOSSIBLE);
            const Stream bound(c.source, c.destination, had);
            EXPECT_EQ(bound.result(), ACMERR_NOTPOSSIBLE);
            EXPECT_EQ(bound.handle(), 0u);
        }
    }
}

TEST(ChainedStreams, OneDriverDoingTheWholeConversionIsPreferred) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    const OpenDrivers drivers;
    const Bytes pcm = FixtureWav("pcm_s16_stereo_44100.wav", 22050 * 4).data;
    const Bytes ima = ImaAdpcmRecord(44100, 2, ImaStandardBlockAlign(44100, 2));
    // The one driver that encodes IMA ADPCM.
    HACMDRIVER imaDriver = 0;
    for (const HACMDRIVER had : drivers.handles()) {
        if (Query(Pcm16Record(44100, 2), ima, had) == MMSYSERR_NOERROR) {
            EXPECT_EQ(imaDriver, 0u);
            imaDriver = had;
        }
    }
    ASSERT_NE(imaDriver, 0u);

    // Without a driver handle the IMA ADPCM driver converts alone, as it does when asked by
    // name: the same bytes and the same sizes, where a composed stream would count what its
    // stages hold between them.
    const Stream own(Pcm16Record(44100, 2), ima, imaDriver);
    const Stream any(Pcm16Record(44100, 2), ima);
    ASSERT_EQ(own.result(), MMSYSERR_NOERROR);
    ASSERT_EQ(any.result(), MMSYSERR_NOERROR);
    const Bytes expected = OneShot(own, pcm);
    EXPECT_TRUE(SameBytes(OneShot(any, pcm), expected));
    for (const uint32_t n : {4u, 4096u, 88200u}) {
        EXPECT_EQ(any.Size(n, ACM_STREAMSIZEF_SOURCE), own.Size(n, ACM_STREAMSIZEF_SOURCE));
        EXPECT_EQ(any.Size(n, ACM_STREAMSIZEF_DESTINATION),
                  own.Size(n, ACM_STREAMSIZEF_DESTINATION));
    }

    // The same samples in a record the IMA ADPCM driver does not take need a stream through
    // PCM, and it gives the same bytes.
    const Stream ext(ExtensiblePcm16Stereo(44100), ima);
    ASSERT_EQ(ext.result(), MMSYSERR_NOERROR);
    EXPECT_EQ(Stream(ExtensiblePcm16Stereo(44100), ima, imaDriver).result(), ACMERR_NOTPOSSIBLE);
    EXPECT_TRUE(SameBytes(OneShot(ext, pcm), expected));
}

TEST(ChainedStreams, ADriverDoingItAloneWinsOverEarlierDriversInStages) {
    // Installed last, after every driver a stream through PCM would take.
    auto direct = test::MakeFakeDriver("direct", {});
    direct->conversion = [](std::span<const uint8_t> src,
                            std::span<const uint8_t> dst) -> std::unique_ptr<AcmConversion> {
        if (!std::ranges::equal(src, Pcm16Record(44100, 2)) ||
            !std::ranges::equal(dst, GsmRecord(8000))) {
            return nullptr;
        }
        return std::make_unique<test::FakeBlockCodec>(4, 1, 0);
    };
    auto drivers = MakeBuiltInDrivers();
    drivers.push_back(direct);
    ScopedDriverSet set(drivers);
    const Bytes pcm = test::NoiseBytes(4000);
    const Stream s(Pcm16Record(44100, 2), GsmRecord(8000));
    ASSERT_EQ(s.result(), MMSYSERR_NOERROR);
    EXPECT_TRUE(SameBytes(OneShot(s, pcm), test::FakeBlockEncode(pcm, 4, 1, 0)));
}

TEST(ChainedStreams, OutputIsTheSameHoweverTheStreamIsCut) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    for (const auto& c : ChainCases()) {
        SCOPED_TRACE(c.name);
        const auto stages = StageByStage(c);
        const Bytes& expected = stages.back();
        ASSERT_FALSE(expected.empty());
        const Stream s(c.source, c.destination);
        ASSERT_EQ(s.result(), MMSYSERR_NOERROR);
        EXPECT_TRUE(SameBytes(OneShot(s, c.data), expected));
        for (const Cut& cut : kCuts) {
            SCOPED_TRACE(cut.name);
            EXPECT_TRUE(SameBytes(ConvertCut(s, c.sourceBlock, c.data, cut), expected));
        }
        if (ReadWaveFormat(c.destination).wFormatTag == WAVE_FORMAT_GSM610) {
            // Whole blocks covering the resampled audio, the last one completed with silence.
            const WAVEFORMATEX from = ReadWaveFormat(c.source);
            const auto frames = static_cast<double>(c.data.size() / from.nBlockAlign);
            const std::size_t resampled = stages[stages.size() - 2].size() / 2;
            EXPECT_NEAR(static_cast<double>(resampled), frames * 8000 / from.nSamplesPerSec, 2.0);
            EXPECT_EQ(expected.size(),
                      (resampled + kGsmSamplesPerBlock - 1) / kGsmSamplesPerBlock * kGsmBlockBytes);
        }
    }
}

TEST(ChainedStreams, StartResetsEveryStage) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    for (const auto& c : ChainCases()) {
        SCOPED_TRACE(c.name);
        const Stream s(c.source, c.destination);
        ASSERT_EQ(s.result(), MMSYSERR_NOERROR);
        // Abandoned half-way with the stages and the buffers between them holding audio.
        const Bytes half = ConvertCut(s, c.sourceBlock, c.data, kCuts[0], c.data.size() / 2);
        const Bytes first = ConvertCut(s, c.sourceBlock, c.data, kCuts[1]);
        const Bytes second = ConvertCut(s, c.sourceBlock, c.data, kCuts[1]);
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(SameBytes(second, first));
        const Stream fresh(c.source, c.destination);
        EXPECT_TRUE(SameBytes(OneShot(fresh, c.data), first));
        ASSERT_LE(half.size(), first.size());
        EXPECT_TRUE(std::equal(half.begin(), half.end(), first.begin()));
    }
}

TEST(ChainedStreams, SourceSizeForADestinationIsWholeBlocksThatFit) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    for (const auto& c : ChainCases()) {
        SCOPED_TRACE(c.name);
        const Stream s(c.source, c.destination);
        ASSERT_EQ(s.result(), MMSYSERR_NOERROR);
        for (const uint32_t room : {1u, 8192u, 65536u}) {
            const uint32_t take = s.Size(room, ACM_STREAMSIZEF_DESTINATION);
            EXPECT_GE(take, c.sourceBlock);
            EXPECT_EQ(take % c.sourceBlock, 0u);
            if (room == 1 || room < ReadWaveFormat(c.destination).nBlockAlign ||
                take > c.data.size()) {
                continue; // less room than one block of the destination gives
            }
            // That much source, the whole stream, comes out in one call into that room.
            Caller caller(s.handle(), c.sourceBlock, room, take);
            caller.Add(std::span(c.data).first(take));
            caller.Call(kStart | kEnd);
            EXPECT_EQ(caller.Call(kEnd), 0u) << "more than " << room << " bytes from " << take;
        }
    }
}

// The records that a conversion enumeration hands out for a query record.
std::vector<Bytes> ConvertTargets(std::span<const uint8_t> query) {
    Bytes buffer(query.begin(), query.end());
    buffer.resize(64);
    ACMFORMATDETAILSA d;
    d.pwfx = buffer.data();
    d.cbwfx = static_cast<uint32_t>(buffer.size());
    std::vector<Bytes> records;
    EXPECT_EQ(acmFormatEnumA(
                  0, d,
                  [&](HACMDRIVERID, ACMFORMATDETAILSA& f, uintptr_t, uint32_t) {
                      records.emplace_back(f.pwfx, f.pwfx + f.cbwfx);
                      return true;
                  },
                  0, ACM_FORMATENUMF_CONVERT),
              MMSYSERR_NOERROR);
    return records;
}

TEST(ChainedStreams, ConvertEnumerationListsWhatStreamsThroughPcmReach) {
    ScopedDriverSet set(MakeBuiltInDrivers());
    const OpenDrivers drivers;
    const Bytes pcm44 = Pcm16Record(44100, 2);
    std::vector<uint32_t> gsmRates;
    std::set<uint32_t> mp3Rates;
    std::size_t mp3Formats = 0;
    for (const Bytes& r : ConvertTargets(pcm44)) {
        const WAVEFORMATEX w = ReadWaveFormat(r);
        EXPECT_EQ(Query(pcm44, r), MMSYSERR_NOERROR) << w.wFormatTag << " " << w.nSamplesPerSec;
        if (w.wFormatTag == WAVE_FORMAT_GSM610) {
            gsmRates.push_back(w.nSamplesPerSec);
            // No single driver converts stereo 44.1 kHz PCM to GSM 6.10.
            for (const HACMDRIVER had : drivers.handles()) {
                EXPECT_EQ(Query(pcm44, r, had), ACMERR_NOTPOSSIBLE);
            }
        } else if (w.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
            mp3Rates.insert(w.nSamplesPerSec);
            ++mp3Formats;
        }
    }
    EXPECT_EQ(gsmRates, std::vector<uint32_t>(kGsmRates.begin(), kGsmRates.end()));
    EXPECT_EQ(mp3Formats, Mp3StandardFormats().size());
    EXPECT_EQ(mp3Rates,
              (std::set<uint32_t>{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}));
    EXPECT_TRUE(ConvertTargets(UnknownRecord()).empty());
}

} // namespace
} // namespace sonabrix
