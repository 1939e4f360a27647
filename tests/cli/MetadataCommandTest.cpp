// sonabrix info on files with metadata, and convert's --meta and --no-metadata.
#include <gtest/gtest.h>
#include <map>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;

// Keeps the lines of standard output that follow the `tag_name: ` line, so the tests below compare
// metadata and warnings without the format facts. If no such line is printed, the result is empty.
std::vector<std::string> MetadataLines(const test::ProgramRun& run) {
    std::vector<std::string> lines;
    bool facts = true;
    for (const auto& line : run.OutLines()) {
        // The facts end with the tag's name.
        if (!facts) {
            // The flag is tested before it is updated below, so the `tag_name: ` line itself is
            // left out and the line after it is the first one kept.
            lines.push_back(line);
        }
        facts = facts && !line.starts_with("tag_name: ");
    }
    return lines;
}

// Compares the text listing from both ends, then spot-checks the JSON form of the same file, where
// numbers and control characters have their own representation.
TEST(MetadataCommand, InfoShowsEveryKindAsTextAndJson) {
    const auto path = test::Fixture("meta_all_44100.wav");
    const auto text = RunSonabrix({"info", path});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = MetadataLines(text);
    const std::vector<std::string> expected = {
        "info INAM (Title): Sonabrix metadata test",
        "info IART (Artist): Test Artist",
        "info ICMT (Comment): UTF-8: ünïcödé",
        "info IGNR (Genre): Café",
        "info ICRD (Creation date): 2024-05-01",
        "info ISFT (Software): wavkit.py",
        "bext description: A broadcast test",
        "bext originator: Sonabrix",
        "bext originator_reference: SBX0001",
        "bext origination_date: 2024-05-01",
        "bext origination_time: 12:34:56",
        "bext time_reference: 158760000",
        "bext version: 2",
    };
    // Stops the test before the iterator range below could run past a shorter listing.
    ASSERT_GE(lines.size(), expected.size());
    // The 13 is the number of entries in `expected` and has to change with it. Lines between this
    // head and the tail checked below are not compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 13), expected);
    const std::vector<std::string> tail = {
        "bext loudness_value: -23.0",
        "bext loudness_range: 4.5",
        "bext max_true_peak_level: -1.0",
        "bext max_momentary_loudness: -18.0",
        "bext max_short_term_loudness: -20.0",
        "bext coding_history: A=PCM,F=44100,W=16,M=mono,T=wavkit\\r\\n",
        "marker 1: frame 11025, \"Intro\"",
        "marker 2: frame 33075, \"Verse\", \"a note\"",
        "marker 3: frame 55125, 8820 frames, \"Chorus\", \"region three\"",
        "marker 4: frame 83790, \"End\"",
        "loop 1: frames 4410 to 17640, forward, endless",
        "loop 2: frames 52920 to 70560, alternating, 3 times",
        "loop 3: frames 35280 to 57330, forward, endless",
        "carried chunks: iXML, axml, cart, inst, acid, ID3 ",
        "dropped chunks: PEAK, JUNK, LIST/exif, XYZW",
    };
    // Counted back from the end, so the dropped chunks must be the last line printed: a warning
    // after them would shift the range and fail the comparison.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()),
              tail);

    const auto asJson = RunSonabrix({"info", path, "--json"});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    // `at` throws on a missing key, which fails the test instead of comparing against a null
    // value.
    const json m = json::parse(asJson.out).at("metadata");
    EXPECT_EQ(m.at("info").size(), 6u);
    EXPECT_EQ(m.at("info")[3], (json{{"id", "IGNR"}, {"name", "Genre"}, {"value", "Café"}}));
    EXPECT_EQ(m.at("bext").at("time_reference"), 158760000);
    EXPECT_EQ(m.at("bext").at("loudness_value"), -23.0);
    // Parsing turns the JSON escapes into a real carriage return and line feed, while the text
    // listing above shows them as backslash sequences on one line.
    EXPECT_EQ(m.at("bext").at("coding_history"), "A=PCM,F=44100,W=16,M=mono,T=wavkit\r\n");
    // Index 2 is marker 3. JSON keeps `note` and `text` apart, whereas the text listing prints
    // "region three" in the position where marker 2 shows its note.
    EXPECT_EQ(m.at("markers")[2], (json{{"id", 3},
                                        {"position", 55125},
                                        {"label", "Chorus"},
                                        {"note", ""},
                                        {"length", 8820},
                                        {"text", "region three"}}));
    EXPECT_EQ(m.at("loops")[1], (json{{"id", 2},
                                      {"type", "alternating"},
                                      {"start", 52920},
                                      {"end", 70560},
                                      {"play_count", 3}}));
    // A braced list of plain strings makes a JSON array, so order counts too. The space in "ID3 "
    // belongs to the four-character chunk id.
    EXPECT_EQ(m.at("carried"), (json{"iXML", "axml", "cart", "inst", "acid", "ID3 "}));
    // An empty array, not null: the key is present even when there is nothing to warn of.
    EXPECT_EQ(m.at("warnings"), json::array());
}

// Both commands must give the same warnings in the same order, `info` on standard output and
// `convert` on standard error, and both still succeed.
TEST(MetadataCommand, MalformedChunksAreWarnedOfAndTheAudioConverts) {
    const auto path = test::Fixture("meta_malformed_8000.wav");
    const std::vector<std::string> warnings = {
        "warning: LIST/INFO chunk skipped: its IART chunk runs past the end of the list",
        "warning: bext chunk skipped: it is 300 bytes, shorter than the 602 of its fields",
        "warning: cue  chunk skipped: it claims 5 points and holds 1",
        "warning: smpl chunk skipped: it claims 3 loops and holds 0",
        "warning: LIST/adtl chunk skipped: its labl chunk is too short for its fields",
        "warning: iXML chunk skipped: it claims 1000 bytes and the file holds 8",
    };
    const auto info = RunSonabrix({"info", path});
    ASSERT_EQ(info.status, 0) << info.err;
    auto expected = warnings;
    // The INAM field is kept although the IART chunk in the same list is broken: a bad entry does
    // not discard the good title.
    expected.insert(expected.begin(), "info INAM (Title): Kept title");
    EXPECT_EQ(MetadataLines(info), expected);

    test::TempDir dir;
    const auto out = dir.File("out.wav");
    const auto run = RunSonabrix({"convert", path, out, "--tag", "PCM", "--quiet"});
    EXPECT_EQ(run.status, 0);
    // An exact match, so `--quiet` leaves the warnings in place and nothing else may reach
    // standard error.
    EXPECT_EQ(run.ErrLines(), warnings);
    EXPECT_EQ(test::DataOf(out), test::DataOf(path));
    const auto again = RunSonabrix({"info", out});
    // Reading the result back gives the title and no warnings, which shows that none of the
    // malformed chunks was copied into the new file.
    EXPECT_EQ(MetadataLines(again), std::vector<std::string>{"info INAM (Title): Kept title"});
}

// Covers the options alone and together. `ICMT=` with an empty value removes that field, and
// `--meta` given with `--no-metadata` still writes its own field, so the last case expects a LIST
// chunk again.
TEST(MetadataCommand, ConvertSetsFieldsOrWritesNone) {
    const auto source = test::Fixture("meta_ffmpeg_info_22050.wav");
    using Tags = std::map<std::string, std::string>;
    const struct {
        const char* name;
        std::vector<std::string> options;
        // Just the title, artist and comment that ffprobe should report; a key missing here must
        // be missing from the output as well.
        Tags tags;
        bool list; // a LIST chunk
    } cases[] = {
        {"as the source",
         {},
         {{"title", "ffmpeg title"}, {"artist", "ffmpeg artist"}, {"comment", "ffmpeg comment"}},
         true},
        {"a title set, the comment dropped",
         {"--meta", "INAM=Our title", "--meta", "ICMT="},
         {{"title", "Our title"}, {"artist", "ffmpeg artist"}},
         true},
        {"none of the source's", {"--no-metadata"}, {}, false},
        {"none of the source's, a title set",
         {"--no-metadata", "--meta", "INAM=Only this"},
         {{"title", "Only this"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        std::vector<std::string> args = {"convert", source, out, "--tag", "IMA ADPCM", "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunSonabrix(args);
        ASSERT_EQ(run.status, 0) << run.err;
        Tags tags;
        for (const auto& [key, value] : test::FfprobeTags(out)) {
            // Other keys ffprobe may report are ignored, so the exact map comparison below
            // concerns these three alone.
            if (key == "title" || key == "artist" || key == "comment") {
                tags[key] = value;
            }
        }
        EXPECT_EQ(tags, c.tags);
        // An offset of 0 stands for a chunk that was not found; a real chunk cannot start there,
        // since the RIFF header does.
        EXPECT_EQ(test::FindChunk(out, "LIST").offset != 0, c.list);
        // Checked in every case, `--no-metadata` included: the fact chunk holds the sample count
        // of a compressed format as a 32-bit number, so it is not metadata to be dropped.
        EXPECT_EQ(test::FindChunk(out, "fact").size, 4u);
    }
}

// An MP3 file's ID3 fields become LIST INFO fields of the WAV file made of it, and its ID3v2
// tag, picture and all, its "id3 " chunk: ffprobe finds the fields in the WAV file.
TEST(MetadataCommand, AnMp3FilesTagsGoIntoTheWavFile) {
    test::TempDir dir;
    const auto out = dir.File("out.wav");
    const auto run =
        RunSonabrix({"convert", test::Fixture("mp3/cbr_id3v23_stereo_44100.mp3"), out, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto tags = test::FfprobeTags(out);
    // The bytes C3 A9 are "é" in UTF-8, so the title also checks that text encoding survives the
    // conversion.
    const std::map<std::string, std::string> want = {{"title", "Title \xC3\xA9"},
                                                     {"artist", "Artist"},
                                                     {"album", "Album"},
                                                     {"date", "2021"},
                                                     {"track", "7"},
                                                     {"genre", "Rock"},
                                                     {"comment", "a comment"}};
    // Looks up the wanted keys one by one, so further tags from ffprobe do not fail the test.
    for (const auto& [key, value] : want) {
        const auto found = tags.find(key);
        // Has to be fatal, because the next line dereferences the iterator.
        ASSERT_NE(found, tags.end()) << key;
        EXPECT_EQ(found->second, value) << key;
    }
    EXPECT_NE(test::FindChunk(out, "LIST").offset, 0u);
    // An ID3v2 header alone takes 10 bytes, so a larger chunk holds more than an empty tag.
    EXPECT_GT(test::FindChunk(out, "id3 ").size, 10u);
}

TEST(MetadataCommand, AMetaOptionNeedsAFourCharacterIdAndAValue) {
    test::TempDir dir;
    // In turn: no equals sign, an id of two characters, one of five, and an empty one.
    for (const char* meta : {"INAM", "IN=x", "INAME=x", "=x"}) {
        SCOPED_TRACE(meta);
        const auto run = RunSonabrix({"convert", test::Fixture("pcm_s16_mono_8000.wav"),
                                      dir.File("out.wav"), "--meta", meta});
        // Status 2 marks a usage error, apart from the 1 that failed conversions return in the
        // missing-library tests.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("ID=VALUE"), std::string::npos) << run.err;
        // The option is refused before any output or temporary file is created. The folder is
        // shared by all four runs, so each one has to leave it empty.
        EXPECT_TRUE(test::FolderEntries(dir.path()).empty());
    }
}

} // namespace
} // namespace sonabrix
