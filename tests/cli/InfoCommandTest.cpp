/*
 * Runs the info command on fixtures and compares its text and its JSON with facts found without
 * it, from the fixtures' manifest or written out in the test. Row fetches a fixture's line of the
 * manifest, and the first test works out from it the duration, the dropped chunks and the bytes
 * left over at the end. One list of facts then serves both forms of output. The other tests cover
 * extensible and compressed headers, several files in one call, names that are not UTF-8, and
 * files that are missing.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

#include "SonabrixRun.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;

// The manifest is loaded on the first call and kept to the program's end, so the reference
// returned stays valid. A name it lacks throws, which fails the test with that name rather than
// with wrong facts.
const test::ManifestRow& Row(const std::string& file) {
    static const auto rows = test::Manifest();
    for (const auto& row : rows) {
        if (row["file"] == file) {
            return row;
        }
    }
    throw std::runtime_error(file + " is not in the manifest");
}

// Hours have no leading zero and may grow past two digits, minutes and seconds have two: 3725
// gives 1:02:05.
std::string HoursMinutesSeconds(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

TEST(InfoCommand, TextAndJsonGiveTheFixturesFacts) {
    for (const char* name : {"pcm_s16_stereo_44100.wav", "pcm_u8_mono_8000_odd.wav",
                             "pcm_s24_mono_22050.wav", "struct_zero_padding.wav"}) {
        SCOPED_TRACE(name);
        const auto& row = Row(name);
        const auto path = test::Fixture(name);
        // The duration comes from the data's bytes and the bytes a second, rounded to the nearest
        // millisecond. At 8000 bytes a second, 12345 bytes are 1543.125 ms, thus 1543.
        const int64_t avg = row.Int("avg_bytes_per_sec");
        const auto ms = std::llround(static_cast<double>(row.Int("data_size")) * 1000.0 /
                                     static_cast<double>(avg));
        // The keys in the order the text lists them.
        const std::vector<std::pair<std::string, json>> facts = {
            {"file", path},
            {"file_size", row.Int("file_size")},
            {"sample_rate", row.Int("sample_rate")},
            {"channels", row.Int("channels")},
            {"bits_per_sample", row.Int("bits_per_sample")},
            {"bitrate", avg * 8},
            {"frames", row.Int("frames")},
            {"duration_ms", ms},
            {"duration", HoursMinutesSeconds(ms / 1000)},
            {"tag_number", row.Int("wFormatTag")},
            {"tag_name", "PCM"},
        };

        // No metadata; the chunks besides fmt and data, dropped by a conversion; a note of the
        // bytes past the last chunk's end (with its pad byte), which hold no chunk.
        std::vector<std::string> dropped;
        // The entries are separated by commas. Each has four characters of id, one separator, the
        // offset of the chunk's body, a plus sign and its size.
        std::string chunks = row["chunks"];
        int64_t end = 0;
        for (std::size_t at = 0; at < chunks.size(); at = chunks.find(',', at) + 1) {
            // Always four characters, so the space at the end of "fmt " is kept and the comparison
            // below must have it too.
            const std::string id = chunks.substr(at, 4);
            if (id != "fmt " && id != "data") {
                dropped.push_back(id);
            }
            const auto plus = chunks.find('+', at);
            const int64_t size = std::stoll(chunks.substr(plus + 1));
            // A chunk of odd size is followed by a pad byte that its size does not count: a body
            // at 44 with 3 bytes ends at 44 + 3 + 1 = 48. The last entry's end is what remains
            // after the loop.
            end = std::stoll(chunks.substr(at + 5, plus - at - 5)) + size + (size & 1);
            // Leaves the loop at the last entry. Without this, find would give npos, adding 1
            // would wrap to 0, and the list would be read from its start again without end.
            if (chunks.find(',', at) == std::string::npos) {
                break;
            }
        }
        json notes = json::array();
        // Bytes are left over when the file is longer than the end of the last chunk: a file of 60
        // bytes whose last chunk ends at 48 gives the note "12 bytes after the last chunk".
        if (row.Int("file_size") > end) {
            notes.push_back(std::to_string(row.Int("file_size") - end) +
                            " bytes after the last chunk");
        }
        const json metadata = {{"info", json::array()},     {"bext", nullptr},
                               {"markers", json::array()},  {"loops", json::array()},
                               {"carried", json::array()},  {"dropped", dropped},
                               {"warnings", json::array()}, {"notes", notes}};

        const auto asJson = RunSonabrix({"info", path, "--json"});
        EXPECT_EQ(asJson.status, 0) << asJson.err;
        EXPECT_EQ(asJson.err, "");
        // Compared as a whole object, so a key too many fails as well as one missing. The order of
        // keys plays no part here; the text below is what checks it.
        json expected = json::object();
        for (const auto& [key, value] : facts) {
            expected[key] = value;
        }
        expected["metadata"] = metadata;
        EXPECT_EQ(json::parse(asJson.out), expected);

        const auto asText = RunSonabrix({"info", path});
        EXPECT_EQ(asText.status, 0) << asText.err;
        EXPECT_EQ(asText.err, "");
        std::vector<std::string> lines;
        for (const auto& [key, value] : facts) {
            // A string is taken out with get, since dump would put it in quotation marks. Numbers
            // are written as dump gives them.
            lines.push_back(key + ": " +
                            (value.is_string() ? value.get<std::string>() : value.dump()));
        }
        // The line is left out when nothing is dropped, whereas the JSON then has an empty array.
        if (!dropped.empty()) {
            std::string names;
            for (const auto& id : dropped) {
                names += (names.empty() ? "" : ", ") + id;
            }
            lines.push_back("dropped chunks: " + names);
        }
        for (const auto& note : notes) {
            lines.push_back("note: " + note.get<std::string>());
        }
        // The complete list of lines is compared, so both the order and the absence of further
        // lines are checked.
        EXPECT_EQ(asText.OutLines(), lines);
    }
}

// An extensible header shows its subformat, speaker mask and valid bits, and is of its
// subformat's tag; a compressed one its frames as its fact chunk states them.
TEST(InfoCommand, ExtensibleAndCompressedHeaders) {
    const struct {
        const char* fixture;
        json expected; // the keys checked
    } cases[] = {
        {"ext_s24_6ch_22050.wav",
         {{"tag_number", 1},
          {"tag_name", "PCM"},
          {"valid_bits", 24},
          {"channel_mask", 0x3F},
          {"subformat", "00000001-0000-0010-8000-00aa00389b71"}}},
        {"ext_s20_stereo_8000.wav", {{"valid_bits", 20}, {"channel_mask", 3}, {"frames", 1600}}},
        {"ext_f32_stereo_44100.wav",
         {{"tag_number", 3},
          {"tag_name", "IEEE Float"},
          {"subformat", "00000003-0000-0010-8000-00aa00389b71"}}},
        {"ima_sox_stereo_22050.wav", {{"tag_name", "IMA ADPCM"}, {"frames", 44100}}},
        {"mp3_stereo_44100_128k.wav", {{"tag_name", "MPEG Layer-3"}, {"frames", 89305}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto run = RunSonabrix({"info", test::Fixture(c.fixture), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto facts = json::parse(run.out);
        // Just the keys listed for the case are compared, so each case names what is special about
        // its fixture.
        for (const auto& [key, value] : c.expected.items()) {
            EXPECT_EQ(facts[key], value) << key;
        }
        // The subformat must be there for the extensible fixtures and absent for the others; the
        // file names' prefix tells which is which.
        EXPECT_EQ(facts.contains("subformat"), std::string(c.fixture).starts_with("ext_"));
    }
    const auto text = RunSonabrix({"info", test::Fixture("ext_s24_6ch_22050.wav")});
    // The text writes the mask as eight hexadecimal digits, while the JSON above has it as the
    // plain number 63.
    EXPECT_NE(text.out.find("\nchannel_mask: 0x0000003F\n"), std::string::npos) << text.out;
}

// Several files give a block each, or a JSON array; a file that cannot be opened is an error
// and the others are still shown.
TEST(InfoCommand, SeveralFiles) {
    test::TempDir dir;
    const auto a = test::Fixture("pcm_s16_mono_8000.wav");
    const auto b = test::Fixture("gsm_sox_mono_8000.wav");
    const auto both = RunSonabrix({"info", a, b, "--json"});
    ASSERT_EQ(both.status, 0) << both.err;
    const auto facts = json::parse(both.out);
    ASSERT_TRUE(facts.is_array());
    // The array follows the order of the arguments, which the next two checks rely on.
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0]["file"], a);
    EXPECT_EQ(facts[1]["file"], b);
    EXPECT_EQ(facts[1]["tag_name"], "GSM 6.10");

    // The missing file stands between two good ones, so the run has to go on after the error to
    // reach the last.
    const auto text = RunSonabrix({"info", a, dir.File("missing.wav"), b});
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(test::LinesBeginWith(text.ErrLines(),
                                     {"error 1: File doen't exist: " + dir.File("missing.wav")}));
    const auto lines = text.OutLines();
    // One empty line parts the two blocks. The missing file adds none, and none follows the last
    // block.
    EXPECT_EQ(std::ranges::count(lines, std::string()), 1) << text.out;
    EXPECT_EQ(lines.front(), "file: " + a);
    EXPECT_NE(std::ranges::find(lines, "file: " + b), lines.end());
}

// A name that is not UTF-8 is shown with its bytes escaped, and the JSON stays valid.
TEST(InfoCommand, NamesThatAreNotUtf8) {
    test::TempDir dir;
    // The byte E9 opens a sequence of three bytes in UTF-8 but a space follows it, and FF occurs
    // nowhere in UTF-8, so both have to be escaped.
    const std::string name = dir.File("caf\xE9 \xFF.wav");
    std::filesystem::copy_file(test::Fixture("pcm_s16_mono_8000.wav"), name);
    const auto asJson = RunSonabrix({"info", name, "--json"});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    // The expected name has a backslash, an x and two digits as ordinary characters. That parse
    // succeeds shows that the output is valid JSON, which the raw bytes would have spoiled.
    EXPECT_EQ(json::parse(asJson.out)["file"], dir.File("caf\\xE9 \\xFF.wav"));
    const auto asText = RunSonabrix({"info", name});
    EXPECT_EQ(asText.OutLines().front(), "file: " + dir.File("caf\\xE9 \\xFF.wav"));
    // The same escaping holds for the paths in convert's error messages. The file does not exist,
    // so the name is shown without having been opened.
    const auto missing = RunSonabrix({"convert", dir.File("\xFE.wav"), dir.File("out.wav")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(dir.File("\\xFE.wav")), std::string::npos) << missing.err;
}

TEST(InfoCommand, AMissingFileIsAnError) {
    test::TempDir dir;
    // The same error is expected with and without --json. Standard output stays empty in both, so
    // not even an empty array is written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", dir.File("missing.wav")},
          std::vector<std::string>{"info", dir.File("missing.wav"), "--json"}}) {
        SCOPED_TRACE(args.size());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // Here the full line is compared: number, description and path, then the system's reason
        // in parentheses and the advice after the semicolon.
        EXPECT_EQ(run.ErrLines(), std::vector<std::string>{
                                      "error 1: File doen't exist: " + dir.File("missing.wav") +
                                      " (No such file or directory); name a WAV file that "
                                      "exists"});
    }
}

} // namespace
} // namespace sonabrix
