// The control's metadata members: what OpenFile reads, the INFO fields set for the runs, runs
// that write none of the source's metadata, and the positions after a cancel and a window.
#include <gtest/gtest.h>

#include <sonabrix/cSonabrix.h>

#include "ControlTestKit.h"
#include "SndfileMetadata.h"
#include "TestSupport.h"
#include "fileio/ChunkBytes.h"
#include "platform/Bytes.h"

namespace sonabrix {
namespace {

using test::RecordingSink;
using test::TempDir;

// Takes the string by its length: NULs inside it are kept, and none is added at the end.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A 16-bit mono 8000 Hz file of `seconds` with an INFO title, a bext chunk and a cue point at
// each of `frames`, each labelled.
std::vector<uint8_t> MarkedWav(double seconds, const std::vector<uint32_t>& frames) {
    ByteSink info;
    info.U32(FourCC("INFO"));
    // The NUL is appended to a std::string because one inside the literal would end the text when
    // the string is built from it.
    info.Chunk(FourCC("INAM"), Bytes(std::string("Marked") + '\0'));
    info.Chunk(FourCC("IART"), Bytes(std::string("Artist") + '\0'));
    ByteSink cue;
    // The number of points stands before the points themselves.
    cue.U32(static_cast<uint32_t>(frames.size()));
    ByteSink adtl;
    adtl.U32(FourCC("adtl"));
    uint32_t id = 0;
    for (const uint32_t frame : frames) {
        // A cue point is six 32-bit values: id, position, the chunk it points into, two starts
        // that are 0 here, and the sample offset. The ids count from 1, and ++id is evaluated once
        // per frame, so the label below gets the same id as its point.
        for (const uint32_t v : {++id, frame, FourCC("data"), 0u, 0u, frame}) {
            cue.U32(v);
        }
        ByteSink label;
        label.U32(id);
        label.Bytes(Bytes("at " + std::to_string(frame) + '\0'));
        adtl.Chunk(FourCC("labl"), label.bytes());
    }
    // One second gives 8000 samples, which at two bytes each make 16000 bytes of audio.
    const auto samples = static_cast<std::size_t>(seconds * 8000);
    return test::BuildRiff({test::PcmFmtChunk(8000, 1, 16),
                            {"LIST", info.bytes(), std::nullopt, true},
                            {"bext", std::vector<uint8_t>(602), std::nullopt, true},
                            {"cue ", cue.bytes(), std::nullopt, true},
                            {"LIST", adtl.bytes(), std::nullopt, true},
                            {"data", test::NoiseBytes(samples * 2), std::nullopt, true}});
}

// A conversion set up but not started, so a test can still change settings before it calls
// ConvertX. The order of the members matters: the paths are built from `dir`, and since members
// are destroyed in reverse, the control goes before the sink it reports to and the folder it works
// in.
struct Scene {
    TempDir dir;
    RecordingSink sink;
    cSonabrix control;
    std::string source = dir.File("in.wav");
    std::string destination = dir.File("out.wav");

    Scene(const std::vector<uint8_t>& file, const char* tag, const char* format) {
        test::WriteFile(source, file);
        control.Advise(sink);
        control.Init();
        control.SetFormat(tag, format);
        control.SourceFile(source);
        control.Destination(destination);
    }
    // Reads the written file back with a control of its own, which leaves the state of the
    // converting one alone.
    SourceMetadata Output() {
        cSonabrix reader;
        reader.Init();
        EXPECT_EQ(reader.OpenFile(destination), 0);
        return reader.Metadata();
    }
};

// The markers' positions; each is labelled with the source frame it was at.
std::vector<std::pair<uint32_t, std::string>> Positions(const SourceMetadata& m) {
    // A label keeps the source frame while the position moves with the window: a marker at frame
    // 16000 in a window from 16000 on reads 0, "at 16000".
    std::vector<std::pair<uint32_t, std::string>> at;
    for (const Marker& marker : m.markers) {
        at.emplace_back(marker.position, marker.label);
    }
    return at;
}

TEST(MetadataMembers, NeedASourceAndTakeOnlyFourCharacterIds) {
    cSonabrix control;
    control.Init();
    try {
        control.Metadata();
        ADD_FAILURE() << "no source, yet metadata";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), 91);
    }
    // Empty, too short, too long, and two of the right length with a character that can't be
    // printed. The explicit length of 4 keeps the string from ending at its NUL.
    const std::vector<std::string> ids = {"", "INA", "INAME", std::string("IN\0M", 4), "IN\tM"};
    for (const std::string& id : ids) {
        try {
            control.SetInfoField(id, "x");
            ADD_FAILURE() << "took id " << id;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_EQ(e.description(), "Invalid INFO field id");
        }
    }
    EXPECT_NO_THROW(control.SetInfoField("ITRK", "3"));
}

TEST(MetadataMembers, OpenFileReadsTheSourcesMetadata) {
    cSonabrix control;
    control.Init();
    ASSERT_EQ(control.OpenFile(test::Fixture("meta_sndfile_bext_48000.wav")), 0);
    const SourceMetadata m = control.Metadata();
    ASSERT_TRUE(m.broadcast);
    EXPECT_EQ(m.broadcast->description, "libsndfile description");
    // Counted in samples: 172800000 is one hour at 48000 Hz. The value shows that the position
    // comes through as a number and not as a time.
    EXPECT_EQ(m.broadcast->timeReference, 172800000u);
    ASSERT_FALSE(m.info.empty());
    EXPECT_EQ(m.info[0].id, "INAM");
    EXPECT_EQ(m.info[0].name, "Title");
    EXPECT_EQ(m.info[0].text, "libsndfile title");
    ASSERT_EQ(control.OpenFile(test::Fixture("pcm_s16_mono_8000.wav")), 0);
    // Opening another source replaces the metadata as a whole; nothing of the file before may
    // remain.
    EXPECT_TRUE(control.Metadata().info.empty());
    EXPECT_FALSE(control.Metadata().broadcast);
}

// Each row sets fields on a source that has a title and an artist. A value for an id already there
// replaces it in place, a new id goes to the end, and an empty value drops the field: INAM and
// IART become INAM and ICMT in the second row.
TEST(MetadataMembers, FieldsSetReplaceAddAndDrop) {
    const struct {
        const char* name;
        bool keep;
        std::vector<std::pair<std::string, std::string>> set;
        std::vector<std::pair<std::string, std::string>> info; // of the output
        // Stands for the bext chunk as well: both follow the keep setting, whatever fields are
        // set.
        bool markers;
    } cases[] = {
        {"as the source", true, {}, {{"INAM", "Marked"}, {"IART", "Artist"}}, true},
        {"replaced, added, dropped",
         true,
         {{"INAM", "New title"}, {"ICMT", "Añadido"}, {"IART", ""}},
         {{"INAM", "New title"}, {"ICMT", "Añadido"}},
         true},
        {"set twice: the last value",
         true,
         {{"INAM", "a"}, {"INAM", "b"}},
         {{"INAM", "b"}, {"IART", "Artist"}},
         true},
        {"none of the source's", false, {}, {}, false},
        {"none of the source's, a field set", false, {{"ISFT", "me"}}, {{"ISFT", "me"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(MarkedWav(1, {100}), "IMA ADPCM", "8.000 kHz, 4 Bit, Mono");
        // Fields set by the host are written even when the source's own metadata is not kept, as
        // the last row shows.
        s.control.KeepMetadata(c.keep);
        for (const auto& [id, value] : c.set) {
            s.control.SetInfoField(id, value);
        }
        s.control.ConvertX();
        ASSERT_EQ(s.sink.Endings(), std::vector<std::string>{"Done"});
        const SourceMetadata out = s.Output();
        std::vector<std::pair<std::string, std::string>> info;
        for (const InfoField& f : out.info) {
            info.emplace_back(f.id, f.text);
        }
        EXPECT_EQ(info, c.info);
        // As written, the file's first LIST: each value with its NUL.
        if (!c.info.empty()) {
            // The expected list is built by hand and compared byte for byte, since reading it back
            // through the control would not show a missing NUL. ReadLE32 turns the four letters of
            // the id into the number that Chunk takes.
            ByteSink list;
            list.U32(FourCC("INFO"));
            for (const auto& [id, text] : c.info) {
                list.Chunk(ReadLE32(Bytes(id), 0), Bytes(text + '\0'));
            }
            // The offset points behind the chunk's header, so the bytes compared start with the
            // list type INFO.
            const auto at = test::FindChunk(s.destination, "LIST");
            const auto file = test::ReadFile(s.destination);
            EXPECT_EQ(
                std::vector<uint8_t>(file.begin() + at.offset, file.begin() + at.offset + at.size),
                list.bytes());
        }
        EXPECT_EQ(out.broadcast.has_value(), c.markers);
        EXPECT_EQ(out.markers.size(), c.markers ? 1u : 0u);
        // The fact chunk, whatever the metadata: libsndfile reads the header as a whole.
        EXPECT_EQ(test::FindChunk(s.destination, "fact").size, 4u);
        EXPECT_TRUE(test::ReadWithLibsndfile(s.destination).opened);
    }
}

TEST(MetadataMembers, ACancelledRunKeepsWhatItWrote) {
    // 30 s; the run is cancelled at its first progress, within the first second or two.
    Scene s(MarkedWav(30, {100, 4000, 200000}), "IMA ADPCM", "8.000 kHz, 4 Bit, Mono");
    // Cancel is called from within the event, while ConvertX is still running. The run ends with
    // Aborted, yet its destination stays and has to be a complete file.
    s.sink.onProgress = [&](int32_t) { s.control.Cancel(); };
    s.control.ConvertX();
    ASSERT_EQ(s.sink.Endings(), std::vector<std::string>{"Aborted"});
    const test::SndfileMetadata peers = test::ReadWithLibsndfile(s.destination);
    const auto fact = test::FindChunk(s.destination, "fact");
    ASSERT_EQ(fact.size, 4u);
    // The fact chunk holds the number of frames as one 32-bit value. It must lie between the
    // second and the third marker for the list expected below to hold: 200000 is second 25 of 30,
    // far beyond an early cancel.
    const auto frames =
        ReadLE32(test::ReadFile(s.destination), static_cast<std::size_t>(fact.offset));
    EXPECT_GT(frames, 4000u);
    EXPECT_LT(frames, 200000u);
    // What the decoders give: the frames and the last block's padding.
    EXPECT_GE(peers.frames, frames);
    // 505 frames are what a mono block of 256 bytes holds: one in its 4-byte header and two in
    // each of the other 252 bytes. Decoders give whole blocks, so they exceed the count by less
    // than one block.
    EXPECT_LT(peers.frames, frames + 505);
    // The marker at 200000 lies past the end of what was written and has to be gone, together with
    // its label.
    EXPECT_EQ(Positions(s.Output()),
              (std::vector<std::pair<uint32_t, std::string>>{{100, "at 100"}, {4000, "at 4000"}}));
    EXPECT_TRUE(test::HeaderAgreesWithLength(s.destination));
}

TEST(MetadataMembers, AWindowKeepsTheMarkersItHolds) {
    // From second 2 for 1 second: the run stops at the first block past second 3.
    Scene s(MarkedWav(10, {100, 16000, 20000, 24000, 50000, 79999}), "PCM",
            "8.000 kHz, 16 Bit, Mono");
    // At 8000 Hz second 2 is frame 16000, which becomes position 0 of the output.
    s.control.ConvertStartFromSec(2);
    s.control.ConvertLengthSec(1);
    s.control.ConvertX();
    ASSERT_EQ(s.sink.Endings(), std::vector<std::string>{"Done"});
    const auto frames = static_cast<uint32_t>(test::DataOf(s.destination).size() / 2);
    // The bounds fix which markers fit. With 8000 frames or more the one at 24000, now at 8000, is
    // held; 34000 would be needed for the one at 50000.
    ASSERT_GE(frames, 8000u);
    ASSERT_LT(frames, 34000u);
    std::vector<std::pair<uint32_t, std::string>> expected;
    // The marker at 100 lies before the window and is left out of the list, so the unsigned
    // subtraction below can't wrap.
    for (const uint32_t at : {16000u, 20000u, 24000u, 50000u, 79999u}) {
        // A marker exactly at the end of the audio still counts as held: with 8000 frames,
        // position 8000 stays.
        if (at - 16000 <= frames) {
            expected.emplace_back(at - 16000, "at " + std::to_string(at));
        }
    }
    // Positions 0, 4000 and 8000. The fixed count keeps the loop above from quietly expecting
    // fewer markers than the window holds.
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(Positions(s.Output()), expected);
}

} // namespace
} // namespace sonabrix
