// The FLAC, Ogg Vorbis and Opus sources on files the reference encoders make: which content
// each claims, the facts and record of what it hands out, reads and seeks to the frame, the tags
// as INFO fields, and damaged, cut and hostile files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "CodedFiles.h"
#include "TestSupport.h"
#include "platform/Bytes.h"
#include "platform/acm/WaveFormat.h"
#include "sources/flac/FlacSource.h"
#include "sources/opus/OpusSource.h"
#include "sources/vorbis/VorbisSource.h"

namespace sonabrix {
namespace {

using test::TempDir;
using enum SourceStatus;

enum class Kind { Flac, Vorbis, Opus };

// Makes a fresh source on each call, so nothing carries over from one case to the next. The switch
// has no default, which lets the compiler warn when a new Kind is left out; the null after it is
// reached only by a value outside the enum.
std::unique_ptr<DecodedSource> SourceOf(Kind kind) {
    switch (kind) {
    case Kind::Flac:
        return std::make_unique<FlacSource>();
    case Kind::Vorbis:
        return std::make_unique<VorbisSource>();
    case Kind::Opus:
        return std::make_unique<OpusSource>();
    }
    return nullptr;
}

// How each kind's file is made from src.wav, and the tool it needs.
struct Maker {
    Kind kind;
    const char* name;
    const char* tool;
    const char* command; // makes `out` from src.wav; $TAGS are the tag options
};

// The tests pick entries by index, 0 for FLAC, 1 for Vorbis and 2 for Opus, so the order must
// stay.
const Maker kMakers[] = {
    {Kind::Flac, "flac", "flac", "flac -s -f src.wav -o out"},
    {Kind::Vorbis, "vorbis", "oggenc", "oggenc -Q -q 3 src.wav -o out"},
    {Kind::Opus, "opus", "opusenc", "opusenc --quiet src.wav out"},
};

// Makes `out` of the maker's kind from a signal of this shape; false, with a reason in `skip`,
// when a tool is missing.
bool Make(const TempDir& dir, const Maker& m, uint32_t rate, uint16_t channels, uint16_t bits,
          double seconds, std::string& skip, const std::string& extra = "") {
    if (const auto missing = test::MissingTool({"sox", m.tool}); !missing.empty()) {
        skip = missing + " is not installed";
        return false;
    }
    // A failure here returns false but leaves `skip` empty. Callers tell the two apart by that: a
    // missing tool skips the test, a failed run moves on to the next case. `extra` is appended to
    // the command as it is, so it has to bring its own leading space.
    return test::MakeSignal(dir, "src.wav", rate, channels, bits, seconds) &&
           test::RunIn(dir, std::string(m.command) + extra);
}

// Everything the source hands out, read in pieces of `piece` bytes.
std::vector<uint8_t> ReadAll(cSoundSTRM& source, std::size_t piece) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    // The bound on calls turns a source that keeps answering Ok without ever ending into a failed
    // test instead of a hang.
    for (int calls = 0; calls < 1'000'000; ++calls) {
        int32_t delivered = 0;
        const SourceStatus status = source.Read(buffer, delivered);
        EXPECT_GE(delivered, 0);
        // Appended before the status is looked at, since the call that reports End may still
        // deliver bytes. A negative count has already failed the check above and is taken as 0
        // here, so that the range stays valid.
        all.insert(all.end(), buffer.begin(), buffer.begin() + std::max(delivered, 0));
        if (status != Ok) {
            EXPECT_EQ(status, End);
            EXPECT_TRUE(source.EndOfStream());
            return all;
        }
    }
    ADD_FAILURE() << "the source never ended";
    return all;
}

TEST(CompressedSources, EachClaimsItsOwnContentOnly) {
    const auto page = [](std::string_view packet) {
        // A page header by hand: the capture pattern, version 0, and flag 2 for the first page of
        // a stream. The resize zeroes the rest up to the segment count, checksum included, so a
        // claim must not depend on the checksum.
        std::vector<uint8_t> b = {'O', 'g', 'g', 'S', 0, 2};
        b.resize(26);
        b.push_back(1); // one segment
        // The one lacing value is the packet's length. It must stay below 255, because 255 would
        // say that the packet goes on in a further segment.
        b.push_back(static_cast<uint8_t>(packet.size()));
        b.insert(b.end(), packet.begin(), packet.end());
        return b;
    };
    const auto id3 = [](std::vector<uint8_t> after, uint8_t sizeByte) {
        // An ID3v2 header takes 10 bytes, and its size is stored in four bytes of 7 bits each.
        // Only the last is set here, so sizeByte may be at most 127. With 20, what follows the tag
        // starts at offset 30.
        std::vector<uint8_t> b = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, sizeByte};
        b.resize(b.size() + sizeByte);
        b.insert(b.end(), after.begin(), after.end());
        return b;
    };
    // The magic and the header of a 34-byte STREAMINFO block, without the block itself: that must
    // be enough for a claim, though not for opening.
    const std::vector<uint8_t> flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<Kind> claimed;
    } cases[] = {
        {"fLaC", flac, Kind::Flac},
        {"fLaC after an ID3v2 tag", id3(flac, 20), Kind::Flac},
        {"an ID3v2 tag before nothing", id3({}, 20), std::nullopt},
        {"an ID3v2 tag whose size passes the file",
         {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F},
         std::nullopt},
        {"Ogg Vorbis", page("\x01vorbis\0\0\0\0\x02"), Kind::Vorbis},
        {"Ogg Opus", page("OpusHead\x01\x02"), Kind::Opus},
        {"Ogg FLAC",
         page("\x7f"
              "FLAC\x01\x00"),
         std::nullopt},
        {"an Ogg page that is not a stream's first",
         [&] {
             auto b = page("OpusHead\x01\x02");
             // Clears the flag for a stream's first page. The packet still says OpusHead, so the
             // flag alone must make the difference.
             b[5] = 0;
             return b;
         }(),
         std::nullopt},
        {"an Ogg page cut in its header", {'O', 'g', 'g', 'S', 0, 2, 0}, std::nullopt},
        {"a WAV file", test::BuildRiff({test::PcmFmtChunk(8000, 1, 16)}), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.File("in");
        test::WriteFile(path, c.bytes);
        for (const Kind kind : {Kind::Flac, Kind::Vorbis, Kind::Opus}) {
            // Opened anew for each source, so where one source's Claims leaves the file position
            // cannot influence the next.
            FileRef file = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            // An empty optional equals no Kind, so with nullopt all three sources have to decline.
            EXPECT_EQ(SourceOf(kind)->Claims(file), c.claimed == kind)
                << "source " << static_cast<int>(kind);
        }
    }
}

TEST(CompressedSources, FactsRecordAndReadsOfWhatTheEncodersMake) {
    // FLAC keeps the rate and depth of its input as PCM. Vorbis and Opus are handed out as 32-bit
    // float, and Opus at 48000 Hz whatever went in. The record is extensible for the six-channel
    // cases only; 24-bit stereo stays plain.
    const struct {
        const Maker& maker;
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
        // What the source hands out.
        uint32_t outRate;
        uint16_t outBits;
        uint16_t outTag; // the record's effective tag
        bool extensible;
        const char* codec;
    } cases[] = {
        {kMakers[0], 44100, 2, 16, 44100, 16, WAVE_FORMAT_PCM, false, "FLAC"},
        {kMakers[0], 96000, 2, 24, 96000, 24, WAVE_FORMAT_PCM, false, "FLAC"},
        {kMakers[0], 11025, 1, 8, 11025, 8, WAVE_FORMAT_PCM, false, "FLAC"},
        {kMakers[0], 48000, 6, 16, 48000, 16, WAVE_FORMAT_PCM, true, "FLAC"},
        {kMakers[1], 22050, 1, 16, 22050, 32, WAVE_FORMAT_IEEE_FLOAT, false, "Vorbis"},
        {kMakers[1], 44100, 6, 16, 44100, 32, WAVE_FORMAT_IEEE_FLOAT, true, "Vorbis"},
        {kMakers[2], 44100, 2, 16, 48000, 32, WAVE_FORMAT_IEEE_FLOAT, false, "Opus"},
        {kMakers[2], 16000, 1, 16, 48000, 32, WAVE_FORMAT_IEEE_FLOAT, false, "Opus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.maker.name) + " " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        TempDir dir;
        std::string skip;
        if (!Make(dir, c.maker, c.rate, c.channels, c.bits, 1.5, skip)) {
            if (!skip.empty()) {
                // Leaves the whole test, not just this case: once a tool is missing, the cases
                // after it are not tried either.
                GTEST_SKIP() << skip;
            }
            continue;
        }
        auto source = SourceOf(c.maker.kind);
        ASSERT_EQ(source->OpenSource(dir.File("out")), Ok) << source->OpenFailure();
        const auto record = source->WFXPointer();
        const WAVEFORMATEX f = ReadWaveFormat(record);
        EXPECT_EQ(f.nSamplesPerSec, c.outRate);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.wBitsPerSample, c.outBits);
        // In an extensible record wFormatTag says only that it is extensible, so the tag of the
        // samples has to be looked up behind it.
        EXPECT_EQ(EffectiveFormatTag(record), c.outTag);
        EXPECT_EQ(f.wFormatTag == WAVE_FORMAT_EXTENSIBLE, c.extensible);
        // Bytes of one frame over all channels: 2 * 24 / 8 = 6 for the 24-bit stereo case, 6 * 32
        // / 8 = 24 for Vorbis in six channels.
        EXPECT_EQ(f.nBlockAlign, c.channels * c.outBits / 8);
        if (c.extensible) {
            EXPECT_TRUE(MaskFitsChannels(ExtensibleChannelMask(record), c.channels));
        }
        EXPECT_EQ(source->FileCodecName(), c.codec);
        EXPECT_TRUE(source->FileFormatTag());
        EXPECT_GT(source->info().Bitrate(), 0);
        const int64_t frames = source->info().Frames();
        if (c.maker.kind == Kind::Opus) {
            // Resampled to 48 kHz by the encoder, its length kept to the sample by the granule.
            EXPECT_NEAR(static_cast<double>(frames), 1.5 * 48000, 1);
        } else {
            // Rounded because 1.5 seconds need not be a whole number of frames: at 11025 Hz they
            // are 16537.5, which llround takes to 16538.
            EXPECT_EQ(frames, std::llround(1.5 * c.rate));
        }
        EXPECT_EQ(source->info().Duration(), 1500);
        // Pieces that split frames hand out the same bytes as one read of everything.
        const auto whole = ReadAll(*source, 1 << 20);
        EXPECT_EQ(static_cast<int64_t>(whole.size()), frames * f.nBlockAlign);
        EXPECT_EQ(source->info().FramePosition(), frames);
        EXPECT_EQ(source->info().position(), 1500);
        EXPECT_TRUE(source->Metadata().warnings.empty());
        // The source stands at its end here, so this also shows that a seek brings an ended source
        // back to life.
        ASSERT_EQ(source->SeekTo(0, 0), Ok);
        EXPECT_EQ(source->info().FramePosition(), 0);
        // 1001 is 7 * 11 * 13, so pieces of that size split the frames of every case but the 8-bit
        // mono one, whose frames are a single byte.
        EXPECT_EQ(ReadAll(*source, 1001), whole);
        EXPECT_EQ(source->CloseSource(), Ok);
        int32_t delivered = 7;
        std::vector<uint8_t> buffer(16);
        EXPECT_EQ(source->Read(buffer, delivered), NotOpen);
    }
}

// Samples at `frame` of what a seek hands out agree with the whole read there: the same bytes
// for FLAC and Vorbis, whose decoders seek to the sample; Opus restarts its decoder before the
// frame, as every Opus seek must, and its noise-filled bands come out otherwise.
TEST(CompressedSources, SeeksLandOnTheFrame) {
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        std::string skip;
        if (!Make(dir, m, 44100, 2, 16, 4, skip)) {
            if (!skip.empty()) {
                GTEST_SKIP() << skip;
            }
            continue;
        }
        auto source = SourceOf(m.kind);
        ASSERT_EQ(source->OpenSource(dir.File("out")), Ok);
        // This read leaves the source at its end, so the first seek below starts from there and
        // the later ones from wherever the previous read stopped.
        const auto whole = ReadAll(*source, 1 << 20);
        const int64_t frameBytes = ReadWaveFormat(source->WFXPointer()).nBlockAlign;
        const int64_t rate = source->info().samplerate();
        const int64_t frames = source->info().Frames();
        // Mode 1 counts in seconds, mode 0 in percent of the length. Two seconds are frame 88200
        // for FLAC and Vorbis but 96000 for Opus, which is why the targets are worked out from the
        // source's own rate. 100 % is a valid target: the position just behind the last frame.
        const struct {
            int32_t value;
            int32_t mode;
            int64_t frame;
        } seeks[] = {
            {2, 1, 2 * rate},
            {1, 1, rate},
            {50, 0, std::llround(static_cast<double>(frames) * 0.5)},
            {100, 0, frames},
            {0, 1, 0},
        };
        for (const auto& s : seeks) {
            SCOPED_TRACE(std::to_string(s.value) + (s.mode == 0 ? " %" : " s"));
            ASSERT_EQ(source->SeekTo(s.value, s.mode), Ok);
            EXPECT_EQ(source->info().FramePosition(), s.frame);
            std::vector<uint8_t> got(4096);
            int32_t delivered = 0;
            // The status is left aside, since the seek to 100 % has nothing more to deliver. What
            // counts is how many bytes came.
            source->Read(got, delivered);
            const auto at = static_cast<std::size_t>(s.frame * frameBytes);
            // No more than what the whole read holds from this frame on. The check that follows
            // fails when the source delivers bytes beyond that, and it keeps the comparisons below
            // inside `whole`.
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(delivered), whole.size() - at);
            ASSERT_EQ(static_cast<std::size_t>(delivered), n);
            // Nothing is left after the seek to 100 %, and the error sums below would have no
            // samples to work on.
            if (n == 0) {
                continue;
            }
            if (m.kind != Kind::Opus) {
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(n),
                                       whole.begin() + static_cast<long>(at)));
                continue;
            }
            // Sample i of interleaved 32-bit floats, copied out by memcpy because the bytes need
            // not be aligned for a float. The even indices used below are the left channel of the
            // stereo file.
            const auto sample = [](const std::vector<uint8_t>& b, std::size_t i) {
                float v = 0;
                std::memcpy(&v, b.data() + i * 4, 4);
                return static_cast<double>(v);
            };
            // The lag of the left channel at which the two agree best is none, and they agree
            // to within the noise of a restarted decoder.
            const auto compared = static_cast<long>(n / 8) - 64;
            long bestLag = 0;
            // A negative value stands for no result yet, as a sum of squares cannot be negative.
            double bestError = -1;
            double signal = 0;
            for (long lag = -32; lag <= 32; ++lag) {
                double error = 0;
                // Starting at 32 and stopping 32 frames or more before the end keeps i + lag
                // inside the stretch for every lag. A full read of 4096 bytes has 512 frames, so
                // `compared` is 448 and i + lag runs from 0 to 479. Each lag is judged on the same
                // number of frames, which makes the errors comparable.
                for (long i = 32; i < compared; ++i) {
                    const double a = sample(got, static_cast<std::size_t>(i * 2));
                    const double b =
                        sample(whole, at / 4 + static_cast<std::size_t>((i + lag) * 2));
                    error += (a - b) * (a - b);
                    // Summed for lag 0 only, so the signal's energy is counted once and not once
                    // for each of the 65 lags.
                    signal += lag == 0 ? b * b : 0;
                }
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    bestLag = lag;
                }
            }
            EXPECT_EQ(bestLag, 0);
            // A ratio above 10 dB means that the squared error is less than a tenth of the
            // signal's energy.
            EXPECT_GT(10 * std::log10(signal / bestError), 10.0);
        }
        // The signal lasts 4 seconds, so 101 percent and 5 seconds lie past the end, while -1 lies
        // before the start. They are refused, not moved to the nearest end.
        EXPECT_EQ(source->SeekTo(101, 0), OutOfRange);
        EXPECT_EQ(source->SeekTo(5, 1), OutOfRange);
        EXPECT_EQ(source->SeekTo(-1, 1), OutOfRange);
    }
}

TEST(CompressedSources, TagsBecomeInfoFields) {
    const struct {
        const Maker& maker;
        // Added to the command without a separator, so each string starts with a space. Each sets
        // the same eight fields, and FOO as a name that no INFO field takes. Only the FLAC and
        // Opus strings add a picture.
        std::string tags;
    } cases[] = {
        {kMakers[0], " -T TITLE=Tone -T artist=Me -T ALBUM=Set -T DATE=2026 -T TRACKNUMBER=3 "
                     "-T GENRE=Test -T COMMENT=Nice -T COPYRIGHT=Mine -T FOO=bar "
                     "--picture=pic.png"},
        {kMakers[1], " -t Tone -a Me -l Set -d 2026 -N 3 -G Test -c COMMENT=Nice "
                     "-c COPYRIGHT=Mine -c FOO=bar"},
        {kMakers[2], " --title Tone --artist Me --album Set --date 2026 --tracknumber 3 "
                     "--genre Test --comment COMMENT=Nice --comment COPYRIGHT=Mine "
                     "--comment FOO=bar --picture pic.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker.name);
        TempDir dir;
        // The smallest PNG: its signature and an IHDR chunk are what the encoders look at.
        test::WriteFile(dir.File("pic.png"),
                        std::vector<uint8_t>{0x89, 'P', 'N',  'G',  '\r', '\n', 0x1A, '\n', 0,
                                             0,    0,   13,   'I',  'H',  'D',  'R',  0,    0,
                                             0,    1,   0,    0,    0,    1,    8,    2,    0,
                                             0,    0,   0x90, 0x77, 0x53, 0xDE, 0,    0,    0,
                                             0,    'I', 'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82});
        std::string skip;
        if (!Make(dir, c.maker, 44100, 1, 16, 0.5, skip, c.tags)) {
            if (!skip.empty()) {
                GTEST_SKIP() << skip;
            }
            continue;
        }
        auto source = SourceOf(c.maker.kind);
        ASSERT_EQ(source->OpenSource(dir.File("out")), Ok);
        const WavMetadata& m = source->Metadata();
        // Takes the four letters with their closing zero, so an id of another length does not
        // compile. A missing field comes back as "(none)", which then shows in the failed
        // comparison.
        const auto field = [&](const char(&id)[5]) {
            const auto it = std::ranges::find(m.info, FourCC(id), &InfoEntry::id);
            return it == m.info.end() ? std::string("(none)")
                                      : std::string(it->value.begin(), it->value.end());
        };
        EXPECT_EQ(field("INAM"), "Tone");
        EXPECT_EQ(field("IART"), "Me");
        EXPECT_EQ(field("IPRD"), "Set");
        EXPECT_EQ(field("ICRD"), "2026");
        EXPECT_EQ(field("ITRK"), "3");
        EXPECT_EQ(field("IGNR"), "Test");
        EXPECT_EQ(field("ICMT"), "Nice");
        EXPECT_EQ(field("ICOP"), "Mine");
        // A tag that no INFO field can hold must not vanish: it is listed by name among what was
        // dropped.
        EXPECT_NE(std::ranges::find(m.dropped, "Vorbis comment FOO"), m.dropped.end());
        if (c.maker.kind != Kind::Vorbis) {
            EXPECT_TRUE(std::ranges::any_of(
                m.dropped, [](const std::string& d) { return d.starts_with("picture ("); }));
        }
    }
}

TEST(CompressedSources, FlacCueSheetTracksBecomeCuePoints) {
    TempDir dir;
    std::string skip;
    test::WriteFile(dir.File("disc.cue"), [] {
        // Cue sheet times are minutes, seconds and frames. Track 2 has two indexes on purpose:
        // taking INDEX 00, at one second, would put its cue point at frame 44100 and not at the
        // expected 88200.
        const std::string text = "FILE \"src.wav\" WAVE\n"
                                 "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    if (!Make(dir, kMakers[0], 44100, 2, 16, 3, skip, " --cuesheet=disc.cue")) {
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        return;
    }
    FlacSource source;
    ASSERT_EQ(source.OpenSource(dir.File("out")), Ok);
    const WavMetadata& m = source.Metadata();
    ASSERT_EQ(m.cues.size(), 2u);
    EXPECT_EQ(m.cues[0].Frame(), 0u);
    EXPECT_EQ(m.cues[1].Frame(), 88200u); // index 01 of track 2, two seconds in
    ASSERT_EQ(m.cueTexts.size(), 2u);
    EXPECT_EQ(std::string(m.cueTexts[1].text.begin(), m.cueTexts[1].text.end()), "Track 02");
    // The text is tied to its point by id, so the two lists need to agree on ids and not merely on
    // their order.
    EXPECT_EQ(m.cueTexts[1].cueId, m.cues[1].id);
}

// Where the Ogg page after the one at `from` starts; the end when there is none.
std::size_t NextOggPage(const std::vector<uint8_t>& b, std::size_t from) {
    static constexpr std::array<uint8_t, 4> kCapture{'O', 'g', 'g', 'S'};
    // Begins one byte further on, so that the page at `from` does not find itself. `from` must lie
    // inside the bytes: the end of the buffer, as returned when no page follows, may not be passed
    // in again.
    const auto it = std::search(b.begin() + static_cast<long>(from) + 1, b.end(), kCapture.begin(),
                                kCapture.end());
    return static_cast<std::size_t>(it - b.begin());
}

// Cut, damaged and hostile files: each opens or is refused with a reason, reading ends, and
// nothing is read outside a buffer (the sanitizer build watches that); what was decoded is
// handed out in whole frames, and a stream that ends before its stated end says so. FLAC states
// its length in its header, so each of these damages is told; Ogg files state theirs on their
// last page, and libvorbisfile and libopusfile pass over pages whose checksum fails without a
// word, as oggdec and opusdec decode: a page missing from the sequence is what they tell.
TEST(CompressedSources, DamagedFilesEndWithAWarningOrAreRefused) {
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        std::string skip;
        if (!Make(dir, m, 44100, 2, 16, 6, skip)) {
            if (!skip.empty()) {
                GTEST_SKIP() << skip;
            }
            continue;
        }
        // Read back once. Each damage below works on a copy of its own, so the damages do not add
        // up.
        const auto good = test::ReadFile(dir.File("out"));
        const auto size = good.size();
        const bool flac = m.kind == Kind::Flac;
        const struct {
            const char* name;
            std::function<void(std::vector<uint8_t>&)> change;
            bool refused; // must be refused; else it may be, saying why, unless it warns
            bool warns;   // must open, and a whole read leaves a warning
        } damages[] = {
            {"a quarter cut off", [&](auto& b) { b.resize(size * 3 / 4); }, false, flac},
            {"cut in its headers", [](auto& b) { b.resize(60); }, true, false},
            {"noise over a stretch in the middle",
             [&](auto& b) {
                 // An eighth of the file written from its half reaches up to five eighths, so it
                 // fits, and the headers at the front stay whole.
                 const auto noise = test::NoiseBytes(size / 8, 7);
                 std::ranges::copy(noise, b.begin() + static_cast<long>(size / 2));
             },
             false, flac},
            {"every 50th byte of the second half turned",
             [&](auto& b) {
                 for (std::size_t i = size / 2; i < size; i += 50) {
                     // Turning all eight bits makes sure that the byte differs from what it was,
                     // whatever its value. The cast is needed because ~ works on an int.
                     b[i] = static_cast<uint8_t>(~b[i]);
                 }
             },
             false, flac},
            {"zeros over the second half",
             [&](auto& b) { std::fill(b.begin() + static_cast<long>(size / 2), b.end(), 0); },
             false, flac},
            {"a page of the middle taken out",
             [&](auto& b) {
                 if (flac) {
                     // FLAC has no pages, so its file stays as it was. With `warns` false for it,
                     // the case then just opens and reads an undamaged file.
                     return;
                 }
                 // The headers' pages, then the audio's: the fourth page is audio.
                 std::size_t page = 0;
                 for (int i = 0; i < 3; ++i) {
                     page = NextOggPage(b, page);
                 }
                 // Cuts exactly one page, from its capture pattern up to the next one. The pages
                 // around it stay valid, so the gap in their sequence is what gives the loss away.
                 b.erase(b.begin() + static_cast<long>(page),
                         b.begin() + static_cast<long>(NextOggPage(b, page)));
             },
             false, !flac},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(d.name);
            auto bytes = good;
            d.change(bytes);
            const auto path = dir.File("damaged");
            test::WriteFile(path, bytes);
            auto source = SourceOf(m.kind);
            const SourceStatus opened = source->OpenSource(path);
            // Three outcomes are told apart: `refused` must fail to open, `warns` must open, and
            // the others may do either. A refusal has to give its reason and ends the case. An Ogg
            // file with a quarter cut off may thus open without a warning, while a FLAC file cut
            // the same way must open and warn.
            if (d.refused || (!d.warns && opened != Ok)) {
                EXPECT_EQ(opened, NotOpen);
                EXPECT_FALSE(source->OpenFailure().empty());
                continue;
            }
            ASSERT_EQ(opened, Ok) << source->OpenFailure();
            // The whole read comes before the look at the warnings, since an early end is met only
            // by reading up to it.
            const auto all = ReadAll(*source, 65536);
            EXPECT_EQ(all.size() % ReadWaveFormat(source->WFXPointer()).nBlockAlign, 0u);
            if (d.warns) {
                const auto& warnings = source->Metadata().warnings;
                EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string& w) {
                    return w.find(" stream ends after ") != std::string::npos;
                })) << ::testing::PrintToString(warnings);
            }
        }
    }
}

TEST(CompressedSources, HostileFlacHeadersAreRefused) {
    // STREAMINFO: block sizes, frame sizes, then 20 bits of rate, 3 of channels - 1, 5 of
    // bits - 1 and 36 of total samples, then the MD5.
    const auto streamInfo = [](uint32_t rate, unsigned channels, unsigned bits) {
        // The block header says last block, type 0, and a length of 34 bytes. Both block sizes are
        // 0x1000, which is 4096 samples, and the six bytes added next leave the frame sizes at 0,
        // FLAC's value for unknown.
        std::vector<uint8_t> b = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0x10, 0, 0x10, 0};
        b.resize(b.size() + 6);
        // The four fields fill 64 bits: 20 + 3 + 5 + 36. For 44100 Hz, 2 channels and 16 bits,
        // channels are stored as 1 and bits as 15. The total is 1000 samples in each case,
        // although no frame follows.
        const uint64_t packed = (uint64_t{rate} << 44) | (uint64_t{channels - 1} << 41) |
                                (uint64_t{bits - 1} << 36) | 1000;
        // Highest byte first, as FLAC stores its numbers. With the 16 bytes added after it the
        // header comes to 42 bytes: the magic, 4 bytes of block header and 34 of block.
        for (int i = 7; i >= 0; --i) {
            b.push_back(static_cast<uint8_t>(packed >> (8 * i)));
        }
        b.resize(b.size() + 16);
        return b;
    };
    // The first two are whole headers with one impossible field each, as FLAC starts at 4 bits a
    // sample. In the third, 0x84 marks a last block of type 4, the comments, where STREAMINFO must
    // come first. The fourth states a length of 16777215 bytes in a file of eight.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a rate of 0", streamInfo(0, 2, 16)},
        {"3 bits", streamInfo(44100, 2, 3)},
        {"no STREAMINFO", {'f', 'L', 'a', 'C', 0x84, 0, 0, 0}},
        {"a first block that runs past the file", {'f', 'L', 'a', 'C', 0x00, 0xFF, 0xFF, 0xFF}},
        {"only the magic", {'f', 'L', 'a', 'C'}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir.File("x.flac"), c.bytes);
        FlacSource source;
        EXPECT_EQ(source.OpenSource(dir.File("x.flac")), NotOpen);
        EXPECT_FALSE(source.OpenFailure().empty());
    }
    // A stream of no frames opens, and ends at once.
    test::WriteFile(dir.File("empty.flac"), streamInfo(44100, 2, 16));
    FlacSource source;
    // The same helper with ordinary values opens, which shows that the first two cases above were
    // refused for their rate and depth and not for how the header is put together.
    ASSERT_EQ(source.OpenSource(dir.File("empty.flac")), Ok);
    EXPECT_TRUE(ReadAll(source, 4096).empty());
    EXPECT_FALSE(source.Metadata().warnings.empty()); // 1000 frames stated, none held
}

TEST(CompressedSources, OggChainsOfOneShapeAreReadWholeOthersRefused) {
    for (const Maker& m : {kMakers[1], kMakers[2]}) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        std::string skip;
        if (!Make(dir, m, 44100, 2, 16, 1, skip)) {
            if (!skip.empty()) {
                GTEST_SKIP() << skip;
            }
            continue;
        }
        // Make writes to `out` each time, so each result is moved away before the next one is
        // made.
        std::filesystem::rename(dir.File("out"), dir.File("a"));
        // Asserted where the first Make could skip: the tools have been found by now, so a failure
        // here is a real one.
        ASSERT_TRUE(Make(dir, m, 44100, 2, 16, 0.5, skip));
        std::filesystem::rename(dir.File("out"), dir.File("b"));
        ASSERT_TRUE(Make(dir, m, 22050, 1, 16, 0.5, skip));
        std::filesystem::rename(dir.File("out"), dir.File("c"));
        // Ogg streams joined end to end form a chain. `b` has the shape of `a`, while `c` differs
        // in rate and channels. Opus comes out at 48000 Hz either way, so there the channel count
        // is what sets `c` apart.
        ASSERT_TRUE(test::RunIn(dir, "cat a b > same && cat a c > other"));
        auto source = SourceOf(m.kind);
        ASSERT_EQ(source->OpenSource(dir.File("same")), Ok) << source->OpenFailure();
        const int64_t frames = source->info().Frames();
        // One second and a half second together: about 66150 frames for Vorbis and 72000 for Opus.
        // The length must cover both links, and the whole read below has to deliver exactly as
        // many frames as stated.
        EXPECT_NEAR(static_cast<double>(frames), 1.5 * source->info().samplerate(), 2);
        EXPECT_EQ(static_cast<int64_t>(ReadAll(*source, 65536).size()),
                  frames * ReadWaveFormat(source->WFXPointer()).nBlockAlign);
        EXPECT_TRUE(source->Metadata().warnings.empty());
        auto other = SourceOf(m.kind);
        EXPECT_EQ(other->OpenSource(dir.File("other")), NotOpen);
        EXPECT_NE(other->OpenFailure().find("chain"), std::string::npos) << other->OpenFailure();
    }
}

// A read the file layer fails ends the stream where it failed, with a warning.
TEST(CompressedSources, AFailingFileEndsTheStream) {
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        std::string skip;
        if (!Make(dir, m, 44100, 2, 16, 3, skip)) {
            if (!skip.empty()) {
                GTEST_SKIP() << skip;
            }
            continue;
        }
        test::FaultyFileSystem fs;
        // Declared before the source, so the source is destroyed first and the replaced file
        // system is still in place while it goes.
        platform::ScopedFileSystem scope(fs);
        auto source = SourceOf(m.kind);
        ASSERT_EQ(source->OpenSource(dir.File("out")), Ok);
        // Set only after the source has opened, so that the failure meets the reading of the audio
        // and not that of the headers.
        fs.failReadsAfter =
            static_cast<int64_t>(std::filesystem::file_size(dir.File("out")) / 2) + 4096 * 4;
        const auto all = ReadAll(*source, 65536);
        // Fewer bytes than the stated length: the failed read must cut the stream short, and
        // ReadAll has already checked that it ended with End and not with an error.
        EXPECT_LT(static_cast<int64_t>(all.size()),
                  source->info().Frames() * ReadWaveFormat(source->WFXPointer()).nBlockAlign);
        ASSERT_FALSE(source->Metadata().warnings.empty());
        // Only FLAC is held to the wording that names the failed read. For the Ogg kinds it is
        // enough that some warning was left.
        if (m.kind == Kind::Flac) {
            EXPECT_NE(source->Metadata().warnings.front().find("the file could not be read"),
                      std::string::npos)
                << source->Metadata().warnings.front();
        }
    }
}

} // namespace
} // namespace sonabrix
