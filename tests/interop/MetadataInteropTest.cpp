// The metadata of a file with every kind a conversion carries (meta_all_44100.wav), through
// conversions to PCM and to IMA ADPCM, at the source's rate, at half of it and in a window
// that starts a second in: read back by our reader and by the peers that read the kind (ffprobe
// for INFO, libsndfile for bext, cue points, loops and cart), with every position where the
// output's rate and start put it.
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "SndfileMetadata.h"
#include "TestSupport.h"
#include "WavFiles.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::ReadWithLibsndfile;
using test::SndfileMetadata;

constexpr uint32_t kSourceRate = 44100;

// One conversion to run. The tag and format go to the converter as text, while the rate and start
// also feed the expected values, so the rate must be the one the format text names.
struct Output {
    const char* name;
    const char* tag;
    const char* format;
    uint32_t rate;
    int32_t startSeconds;
};

const Output kOutputs[] = {
    {"PCM at the source's rate", "PCM", "44.100 kHz, 16 Bit, Mono", 44100, 0},
    {"PCM at half the rate", "PCM", "22.050 kHz, 16 Bit, Mono", 22050, 0},
    {"IMA ADPCM at half the rate", "IMA ADPCM", "22.050 kHz, 4 Bit, Mono", 22050, 0},
    {"PCM from second 1", "PCM", "44.100 kHz, 16 Bit, Mono", 44100, 1},
    {"IMA ADPCM at half the rate from second 1", "IMA ADPCM", "22.050 kHz, 4 Bit, Mono", 22050, 1},
};

struct Converted {
    // Every ending event in the order it came; a good run holds exactly one, "Done".
    std::vector<std::string> endings;
    SourceMetadata metadata; // of the output, as our reader reads it
};

// Turns each event into a line of text, so that one comparison with {"Done"} catches an error, an
// abort or a second ending, and a failing test prints the error's number and text.
struct Endings : cSonabrixEvents {
    std::vector<std::string> seen;
    void Done() override { seen.emplace_back("Done"); }
    void Aborted() override { seen.emplace_back("Aborted"); }
    void Error(int32_t n, const std::string& text) override {
        seen.push_back("Error " + std::to_string(n) + " " + text);
    }
};

Converted Convert(const std::string& source, const std::string& destination, const Output& to) {
    cSonabrix control;
    Endings sink;
    control.Advise(sink);
    control.Init();
    control.SetFormat(to.tag, to.format);
    control.SourceFile(source);
    control.Destination(destination);
    control.ConvertStartFromSec(to.startSeconds);
    control.ConvertX();
    // The events are copied right after ConvertX returns, so the conversion must have ended by
    // then, and before OpenFile, so that reading the output back cannot add to them.
    Converted run{sink.seen, {}};
    // If the output cannot be opened the metadata stays as constructed, and the comparisons with
    // the source's metadata are left to fail.
    if (control.OpenFile(destination) == 0) {
        run.metadata = control.Metadata();
    }
    return run;
}

SourceMetadata OurReading(const std::string& path) {
    cSonabrix control;
    control.Init();
    // A failure here is recorded without stopping, and the metadata is returned all the same.
    EXPECT_EQ(control.OpenFile(path), 0);
    return control.Metadata();
}

// Where a source frame lands in the output, or nothing before the window's start.
std::optional<uint32_t> Landing(uint32_t frame, const Output& to) {
    const uint32_t start = static_cast<uint32_t>(to.startSeconds) * kSourceRate;
    // This test must come before the subtraction below, which is unsigned and would wrap for a
    // frame ahead of the window.
    if (frame < start) {
        return std::nullopt;
    }
    // Frame 66150 with a start of one second and an output of 22050 Hz lands at (66150 - 44100) *
    // 22050 / 44100 = 11025. Halves round up, so frame 3 at half the rate and no start lands at 2.
    // The source rate is fixed at 44100, so this fits only sources of that rate.
    return static_cast<uint32_t>(
        std::llround(static_cast<double>(frame - start) * to.rate / kSourceRate));
}

// The body of the first chunk of this id directly in the file's RIFF form.
std::vector<uint8_t> ChunkBody(const std::string& path, const char (&id)[5]) {
    const auto bytes = test::ReadFile(path);
    const auto at = test::FindChunk(path, id);
    // Offset 0 stands for a chunk that was not found, since a RIFF file's own header is there. An
    // absent chunk and an empty one therefore both give an empty body.
    if (at.offset == 0) {
        return {};
    }
    const auto begin = bytes.begin() + at.offset;
    return {begin, begin + at.size};
}

// The output's frames: its fact chunk's count, else those of its 2-byte PCM frames.
uint32_t OutputFrames(const std::string& path) {
    // The fallback divides the data size by 2 and so holds only for 16-bit mono, which the PCM
    // outputs here are: 88200 bytes make 44100 frames.
    const auto fact = ChunkBody(path, "fact");
    return fact.size() >= 4 ? ReadLE32(fact, 0)
                            : static_cast<uint32_t>(test::DataOf(path).size() / 2);
}

class MetadataInterop : public ::testing::Test {
protected:
    // Runs once before the suite's tests, which share both readings of the source; a test must not
    // change them, or the expectations of the tests after it would shift.
    static void SetUpTestSuite() {
        source_ = OurReading(test::Fixture("meta_all_44100.wav"));
        sourcePeers_ = ReadWithLibsndfile(test::Fixture("meta_all_44100.wav"));
    }
    static inline SourceMetadata source_;
    static inline SndfileMetadata sourcePeers_;
};

// The conversion test derives its expected values from source_, so this one first holds that
// reading against an independent reader.
TEST_F(MetadataInterop, TheSourceReadsAsLibsndfileReadsIt) {
    ASSERT_TRUE(sourcePeers_.opened);
    // Both optionals must hold a value before the lines below dereference them; an ASSERT leaves
    // the test here if either is empty.
    ASSERT_TRUE(source_.broadcast && sourcePeers_.bext);
    EXPECT_EQ(source_.broadcast->timeReference, sourcePeers_.bext->timeReference);
    EXPECT_EQ(source_.broadcast->description, sourcePeers_.bext->description);
    ASSERT_EQ(source_.markers.size(), sourcePeers_.cues.size());
    for (std::size_t i = 0; i < source_.markers.size(); ++i) {
        EXPECT_EQ(source_.markers[i].position, sourcePeers_.cues[i].sampleOffset);
    }
    ASSERT_EQ(source_.loops.size(), sourcePeers_.loops.size());
    for (std::size_t i = 0; i < source_.loops.size(); ++i) {
        EXPECT_EQ(source_.loops[i].start, sourcePeers_.loops[i].start);
        // Our loop end is the last frame played, libsndfile's is the frame after it: a loop over
        // frames 100 to 199 ends at 199 for us and at 200 there.
        EXPECT_EQ(source_.loops[i].end + 1, sourcePeers_.loops[i].end);
    }
    EXPECT_EQ(source_.info.size(), 6u);
    // Comparing vectors also pins the order in which the chunks are listed.
    EXPECT_EQ(source_.carried,
              (std::vector<std::string>{"iXML", "axml", "cart", "inst", "acid", "ID3 "}));
    EXPECT_EQ(source_.dropped, (std::vector<std::string>{"PEAK", "JUNK", "LIST/exif", "XYZW"}));
    EXPECT_TRUE(source_.warnings.empty());
}

// One conversion per output, every kind checked on it.
TEST_F(MetadataInterop, EveryKindComesThroughEveryConversion) {
    const std::string sourcePath = test::Fixture("meta_all_44100.wav");
    for (const Output& to : kOutputs) {
        SCOPED_TRACE(to.name);
        test::TempDir dir;
        const std::string out = dir.File("out.wav");
        const Converted run = Convert(sourcePath, out, to);
        // A failed ASSERT leaves the whole test, so the outputs after this one are then not
        // checked.
        ASSERT_EQ(run.endings, std::vector<std::string>{"Done"});
        const SourceMetadata& m = run.metadata;
        const SndfileMetadata peers = ReadWithLibsndfile(out);
        ASSERT_TRUE(peers.opened);
        // The upper limit for every marker and loop position expected below.
        const uint32_t frames = OutputFrames(out);
        const auto tags = test::FfprobeTags(out);

        {
            SCOPED_TRACE("LIST INFO: as stored, also the Latin-1 field's bytes");
            ASSERT_EQ(m.info.size(), source_.info.size());
            for (std::size_t i = 0; i < m.info.size(); ++i) {
                EXPECT_EQ(m.info[i].id, source_.info[i].id);
                // Equal bytes show that the field was not re-encoded on the way; the text compared
                // below is its decoded form.
                EXPECT_EQ(m.info[i].bytes, source_.info[i].bytes);
            }
            EXPECT_EQ(m.info[3].text, "Café");
            EXPECT_EQ(tags.at("title"), "Sonabrix metadata test");
            EXPECT_EQ(tags.at("artist"), "Test Artist");
            EXPECT_EQ(peers.strings.at("title"), "Sonabrix metadata test");
        }
        {
            SCOPED_TRACE("bext: time reference of the output's first frame, one history line more");
            ASSERT_TRUE(m.broadcast && peers.bext);
            // The start is added at the source's rate and the sum is scaled once, so there is a
            // single rounding. A reference of 88200 with a start of one second at 22050 Hz becomes
            // (88200 + 44100) / 2 = 66150.
            const auto reference = static_cast<uint64_t>(std::llround(
                static_cast<double>(source_.broadcast->timeReference +
                                    static_cast<uint64_t>(to.startSeconds) * kSourceRate) *
                to.rate / kSourceRate));
            EXPECT_EQ(m.broadcast->timeReference, reference);
            EXPECT_EQ(peers.bext->timeReference, reference);
            EXPECT_EQ(peers.bext->description, "A broadcast test");
            EXPECT_EQ(m.broadcast->loudnessValue, -23.0);
            // libsndfile gives the loudness as an integer in hundredths, so our -23.0 is -2300
            // there.
            EXPECT_EQ(peers.bext->loudnessValue, -2300);
            // For the ADPCM outputs this is "A=IMA_ADPCM,F=22050,W=4,M=mono,T=Sonabrix " with a
            // space at its end. What the writer puts after the space is left open, so only a
            // prefix is compared.
            const std::string line =
                std::string("A=") + (std::string(to.tag) == "PCM" ? "PCM" : "IMA_ADPCM") +
                ",F=" + std::to_string(to.rate) +
                ",W=" + (std::string(to.tag) == "PCM" ? "16" : "4") + ",M=mono,T=Sonabrix ";
            // The source's history has to come first and unchanged, with the new line straight
            // after it.
            EXPECT_TRUE(
                m.broadcast->codingHistory.starts_with(source_.broadcast->codingHistory + line))
                << m.broadcast->codingHistory;
            EXPECT_TRUE(m.broadcast->codingHistory.ends_with("\r\n"));
            EXPECT_EQ(peers.bext->codingHistory.substr(0, source_.broadcast->codingHistory.size()),
                      source_.broadcast->codingHistory);
        }
        {
            SCOPED_TRACE("cue and adtl: markers before the window dropped, the rest moved");
            std::vector<Marker> expected;
            // Taken by value, since the marker is moved in place and source_ serves the other
            // outputs too.
            for (Marker marker : source_.markers) {
                const auto at = Landing(marker.position, to);
                // A marker exactly at the end, at == frames, stays. One that begins before the
                // window is dropped even if its region reaches into it.
                if (at && *at <= frames) {
                    marker.position = *at;
                    if (marker.length) {
                        // The length is scaled like a position and then cut at the output's end:
                        // at frame 40000 of 44100, a scaled length of 5000 becomes 4100. The
                        // factor 1.0 makes the product a double; in 32 bits a length of 100000
                        // times 44100 would wrap.
                        marker.length =
                            std::min<uint32_t>(static_cast<uint32_t>(std::llround(
                                                   *marker.length * 1.0 * to.rate / kSourceRate)),
                                               frames - *at);
                    }
                    expected.push_back(marker);
                }
            }
            // Equal sizes are required before the loop indexes all three lists together.
            ASSERT_EQ(m.markers.size(), expected.size());
            ASSERT_EQ(peers.cues.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(m.markers[i].id, expected[i].id);
                EXPECT_EQ(m.markers[i].position, expected[i].position);
                EXPECT_EQ(m.markers[i].label, expected[i].label);
                EXPECT_EQ(m.markers[i].note, expected[i].note);
                EXPECT_EQ(m.markers[i].length, expected[i].length);
                EXPECT_EQ(m.markers[i].text, expected[i].text);
                EXPECT_EQ(peers.cues[i].position, expected[i].position);
                EXPECT_EQ(peers.cues[i].sampleOffset, expected[i].position);
            }
            // Fixed counts keep the comparison from passing on a wrongly shortened list: all four
            // markers in a full conversion, two when it starts a second in.
            EXPECT_EQ(expected.size(), to.startSeconds == 0 ? 4u : 2u);
        }
        {
            SCOPED_TRACE("smpl: loops moved, a loop the window cuts dropped");
            std::vector<Loop> expected;
            for (Loop loop : source_.loops) {
                const auto first = Landing(loop.start, to);
                // The frame after the loop is scaled and one taken off afterwards, because scaling
                // the last frame itself can round too far. At half the rate a loop ending at 44099
                // gives 44100 / 2 - 1 = 22049, whereas 44099 / 2 = 22049.5 would round to 22050.
                const auto past = Landing(loop.end + 1, to);
                // The loop has to lie wholly in the output: a start before the window gives no
                // landing, while a loop that ends on the very last frame has past == frames and
                // stays.
                if (first && past && *past <= frames) {
                    loop.start = *first;
                    loop.end = *past - 1;
                    expected.push_back(loop);
                }
            }
            // As with the markers, the counts are fixed: three loops in a full conversion, one
            // when the window starts a second in.
            EXPECT_EQ(expected.size(), to.startSeconds == 0 ? 3u : 1u);
            ASSERT_EQ(m.loops.size(), expected.size());
            ASSERT_EQ(peers.loops.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(m.loops[i].id, expected[i].id);
                EXPECT_EQ(m.loops[i].type, expected[i].type);
                EXPECT_EQ(m.loops[i].start, expected[i].start);
                EXPECT_EQ(m.loops[i].end, expected[i].end);
                EXPECT_EQ(m.loops[i].playCount, expected[i].playCount);
                EXPECT_EQ(peers.loops[i].start, expected[i].start);
                EXPECT_EQ(peers.loops[i].end, expected[i].end + 1);
            }
            const auto smpl = ChunkBody(out, "smpl");
            ASSERT_GE(smpl.size(), 12u);
            // The sample period in nanoseconds, four bytes at offset 8, rounded to the nearest:
            // 22676 for 44100 Hz and 45351 for 22050 Hz.
            EXPECT_EQ(ReadLE32(smpl, 8), static_cast<uint32_t>(std::lround(1e9 / to.rate)));
        }
        {
            SCOPED_TRACE("iXML, axml, cart, inst, acid, ID3: byte for byte");
            // This list has to match before the bodies mean much: ChunkBody gives an empty vector
            // for an absent chunk, so a chunk missing from both files would compare equal.
            EXPECT_EQ(m.carried, source_.carried);
            const std::string source = sourcePath;
            EXPECT_EQ(ChunkBody(out, "iXML"), ChunkBody(source, "iXML"));
            EXPECT_EQ(ChunkBody(out, "axml"), ChunkBody(source, "axml"));
            EXPECT_EQ(ChunkBody(out, "cart"), ChunkBody(source, "cart"));
            EXPECT_EQ(ChunkBody(out, "inst"), ChunkBody(source, "inst"));
            EXPECT_EQ(ChunkBody(out, "acid"), ChunkBody(source, "acid"));
            EXPECT_EQ(ChunkBody(out, "ID3 "), ChunkBody(source, "ID3 "));
            EXPECT_FALSE(ChunkBody(out, "ID3 ").empty());
            EXPECT_EQ(peers.cartTitle, "Cart title");
        }
        {
            SCOPED_TRACE("the chunks of the old encoding and the unknown ones are not carried");
            for (const char* id : {"PEAK", "XYZW"}) {
                EXPECT_EQ(test::FindChunk(out, "PEAK").offset, 0) << id;
            }
            EXPECT_EQ(test::FindChunk(out, "XYZW").offset, 0);
            EXPECT_TRUE(m.warnings.empty());
            EXPECT_TRUE(test::HeaderAgreesWithLength(out));
        }
    }
}

// Cue points as editors write them (meta_cue_positions_8000.wav): the frame is the sample
// offset, as libsndfile reads it, whatever the position holds; a conversion that moves nothing
// writes the cue chunk byte for byte, one that moves the points moves the offsets and the
// positions that equalled them; the smpl chunk's period is the output rate's, its other fields
// kept.
TEST_F(MetadataInterop, CuePointsStayWhereTheirWriterPutThem) {
    const std::string sourcePath = test::Fixture("meta_cue_positions_8000.wav");
    // The sample offsets of the four points in file order, which both readers must give as the
    // frame.
    const std::vector<uint32_t> frames = {0, 0, 6000, 2000};
    const SourceMetadata source = OurReading(sourcePath);
    const SndfileMetadata sourcePeers = ReadWithLibsndfile(sourcePath);
    ASSERT_EQ(source.markers.size(), frames.size());
    ASSERT_EQ(sourcePeers.cues.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(source.markers[i].position, frames[i]);
        EXPECT_EQ(sourcePeers.cues[i].sampleOffset, frames[i]);
    }
    EXPECT_EQ(source.markers[1].length, 8000u) << "the region spans the file";

    // The expected pairs are written out, as Landing assumes a source of 44100 Hz. At twice the
    // rate the offset 6000 becomes 12000 while its position 3 stays; only the last point, whose
    // position 2000 equals its offset, has both moved to 4000.
    const struct {
        Output to;
        std::vector<std::pair<uint32_t, uint32_t>> cues; // position, sample offset
    } cases[] = {
        {{"the same shape", "PCM", "8.000 kHz, 16 Bit, Mono", 8000, 0},
         {{1, 0}, {955, 0}, {3, 6000}, {2000, 2000}}},
        {{"twice the rate", "PCM", "16.000 kHz, 16 Bit, Mono", 16000, 0},
         {{1, 0}, {955, 0}, {3, 12000}, {4000, 4000}}},
    };
    const auto sourceSmpl = ChunkBody(sourcePath, "smpl");
    // The fixed part of a smpl chunk takes 36 bytes, and the loop records follow it.
    ASSERT_GE(sourceSmpl.size(), 36u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.name);
        test::TempDir dir;
        const std::string out = dir.File("out.wav");
        ASSERT_EQ(Convert(sourcePath, out, c.to).endings, std::vector<std::string>{"Done"});
        const SndfileMetadata peers = ReadWithLibsndfile(out);
        ASSERT_EQ(peers.cues.size(), c.cues.size());
        for (std::size_t i = 0; i < c.cues.size(); ++i) {
            EXPECT_EQ(peers.cues[i].position, c.cues[i].first);
            EXPECT_EQ(peers.cues[i].sampleOffset, c.cues[i].second);
        }
        // Only the conversion at the source's own rate leaves the points where they were, so only
        // there can the whole chunk be equal.
        if (c.to.rate == 8000) {
            EXPECT_EQ(ChunkBody(out, "cue "), ChunkBody(sourcePath, "cue "));
        }
        // A copy to edit: the changes the conversion should have made are checked or undone in it,
        // and then the whole chunk is compared with the source's, which covers the remaining
        // fields at once.
        auto smpl = ChunkBody(out, "smpl");
        ASSERT_EQ(smpl.size(), sourceSmpl.size());
        EXPECT_EQ(ReadLE32(smpl, 8), static_cast<uint32_t>(std::lround(1e9 / c.to.rate)));
        // Beside the period (and the loop moved with the rate), the chunk is the source's.
        WriteLE32(smpl, 8, ReadLE32(sourceSmpl, 8));
        // 1 or 2 here. The integer divisions below undo the move exactly only while each output
        // rate is a whole multiple of 8000.
        const uint32_t scale = c.to.rate / 8000;
        WriteLE32(smpl, 36 + 8, ReadLE32(smpl, 36 + 8) / scale);
        // The end is the last frame of the loop, so one is added before the division and taken off
        // after it: 3999 becomes 7999 at twice the rate, and (7999 + 1) / 2 - 1 gives 3999 again.
        WriteLE32(smpl, 36 + 12, (ReadLE32(smpl, 36 + 12) + 1) / scale - 1);
        EXPECT_EQ(smpl, sourceSmpl);
    }
}

// The fact chunk of a compressed output counts the frames a PCM output of the same conversion
// holds, and peers decode that many frames (within the last block's padding).
TEST_F(MetadataInterop, TheFactChunkCountsTheFramesOfTheSameConversionToPcm) {
    const std::string sourcePath = test::Fixture("meta_all_44100.wav");
    for (const int32_t start : {0, 1}) {
        SCOPED_TRACE(start);
        test::TempDir dir;
        // The two outputs share rate, channel and start and differ only in the encoding, so their
        // frame counts can be compared directly.
        const Output pcm{"PCM", "PCM", "22.050 kHz, 16 Bit, Mono", 22050, start};
        const Output ima{"IMA", "IMA ADPCM", "22.050 kHz, 4 Bit, Mono", 22050, start};
        ASSERT_EQ(Convert(sourcePath, dir.File("pcm.wav"), pcm).endings,
                  std::vector<std::string>{"Done"});
        ASSERT_EQ(Convert(sourcePath, dir.File("ima.wav"), ima).endings,
                  std::vector<std::string>{"Done"});
        const auto pcmFrames = test::DataOf(dir.File("pcm.wav")).size() / 2;
        // The PCM file's count comes from the size of its data, so the fact chunk is held against
        // frames really written.
        EXPECT_EQ(OutputFrames(dir.File("ima.wav")), pcmFrames);
        // The source lasts two seconds, so 44100 frames are expected from its beginning and 22050
        // from second 1.
        EXPECT_EQ(pcmFrames, static_cast<std::size_t>((2 - start) * 22050));
        const SndfileMetadata peers = ReadWithLibsndfile(dir.File("ima.wav"));
        // The decoded count may not fall short of the PCM output's and may exceed it by at most
        // 1016 frames: from the beginning, 44100 to 45116 pass.
        EXPECT_GE(peers.frames, static_cast<int64_t>(pcmFrames));
        EXPECT_LT(peers.frames, static_cast<int64_t>(pcmFrames) + 1017);
    }
}

} // namespace
} // namespace sonabrix
