#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

#include "SonabrixRun.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using nlohmann::json;
using test::RunSonabrix;

const test::ManifestRow& Row(const std::string& file) {
    static const auto rows = test::Manifest();
    for (const auto& row : rows) {
        if (row["file"] == file) {
            return row;
        }
    }
    throw std::runtime_error(file + " is not in the manifest");
}

std::string HoursMinutesSeconds(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

TEST(InfoCommand, TextAndJsonGiveTheFixturesFacts) {
    for (const char* name :
         {"pcm_s16_stereo_44100.wav", "pcm_u8_mono_8000_odd.wav", "pcm_s24_mono_22050.wav"}) {
        SCOPED_TRACE(name);
        const auto& row = Row(name);
        const auto path = test::Fixture(name);
        const int64_t avg = row.Int("avg_bytes_per_sec");
        const auto ms = std::llround(static_cast<double>(row.Int("data_size")) * 1000.0 /
                                     static_cast<double>(avg));
        // The keys in the order the text lists them.
        const std::vector<std::pair<std::string, json>> facts = {
            {"file", path},
            {"sample_rate", row.Int("sample_rate")},
            {"channels", row.Int("channels")},
            {"bits_per_sample", row.Int("bits_per_sample")},
            {"bitrate", avg * 8},
            {"duration_ms", ms},
            {"duration", HoursMinutesSeconds(ms / 1000)},
            {"tag_number", row.Int("wFormatTag")},
            {"tag_name", "PCM"},
        };

        // No metadata; the chunks besides fmt and data, dropped by a conversion.
        std::vector<std::string> dropped;
        std::string chunks = row["chunks"];
        for (std::size_t at = 0; at < chunks.size(); at = chunks.find(',', at) + 1) {
            const std::string id = chunks.substr(at, 4);
            if (id != "fmt " && id != "data") {
                dropped.push_back(id);
            }
            if (chunks.find(',', at) == std::string::npos) {
                break;
            }
        }
        const json metadata = {{"info", json::array()},    {"bext", nullptr},
                               {"markers", json::array()}, {"loops", json::array()},
                               {"carried", json::array()}, {"dropped", dropped},
                               {"warnings", json::array()}};

        const auto asJson = RunSonabrix({"info", path, "--json"});
        EXPECT_EQ(asJson.status, 0) << asJson.err;
        EXPECT_EQ(asJson.err, "");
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
            lines.push_back(key + ": " +
                            (value.is_string() ? value.get<std::string>() : value.dump()));
        }
        if (!dropped.empty()) {
            std::string names;
            for (const auto& id : dropped) {
                names += (names.empty() ? "" : ", ") + id;
            }
            lines.push_back("dropped chunks: " + names);
        }
        EXPECT_EQ(asText.OutLines(), lines);
    }
}

TEST(InfoCommand, AMissingFileIsAnError) {
    test::TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", dir.File("missing.wav")},
          std::vector<std::string>{"info", dir.File("missing.wav"), "--json"}}) {
        SCOPED_TRACE(args.size());
        const auto run = RunSonabrix(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.ErrLines(), std::vector<std::string>{"error 1: File doen't exist"});
    }
}

} // namespace
} // namespace sonabrix
