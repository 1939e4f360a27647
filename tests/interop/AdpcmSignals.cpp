/*
 * Runs a signal script and command-line encoders through the shell to give the ADPCM tests their
 * input and a yardstick. The script's listing becomes the test cases, and MakeSignal has it write
 * one case to a WAV file. PeerSnrs then encodes that file with each tool and measures the result,
 * and ExpectAtLeastAsClose holds our figure against theirs. Samples come from ffmpeg's decoder
 * throughout, so differences between decoders stay out of the comparison.
 */
#include "AdpcmSignals.h"

#include <cstdio>
#include <sstream>

#include "InteropKit.h"

namespace sonabrix::test {
namespace {

std::string Script() {
    return (SourceDir() / "tests" / "data" / "adpcm-signals").string();
}

// Single quotes keep spaces in a path from splitting the argument; the text must not contain one
// itself.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

void PrintTo(const SignalCase& signal, std::ostream* out) {
    *out << signal.name << ", " << signal.rate << " Hz, " << signal.channels << " channels";
}

std::vector<SignalCase> AdpcmSignalCases() {
    std::vector<SignalCase> cases;
    std::istringstream lines(CommandOutput(Quote(Script()) + " --list"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        SignalCase c;
        fields >> c.name >> c.rate;
        // A line holds a name and a rate, so each one yields two cases that differ only in
        // channels.
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            c.channels = channels;
            cases.push_back(c);
        }
    }
    return cases;
}

std::string SignalCaseName(const testing::TestParamInfo<SignalCase>& info) {
    return info.param.name + "_" + std::to_string(info.param.rate) +
           (info.param.channels == 1 ? "_mono" : "_stereo");
}

std::vector<int16_t> MakeSignal(const SignalCase& signal, const std::string& path) {
    CommandOutput(Quote(Script()) + " " + signal.name + " " + std::to_string(signal.channels) +
                  " " + Quote(path));
    return AsSamples(FfmpegDecode(path));
}

std::vector<PeerSnr> PeerSnrs(AdpcmKind kind, const std::string& in, uint16_t blockAlign,
                              std::span<const int16_t> input, const TempDir& dir) {
    const bool ima = kind == AdpcmKind::Ima;
    // Each command stops just before its output path, which the loop appends.
    const std::string commands[][2] = {
        {"ffmpeg", "ffmpeg -nostdin -v error -y -i " + Quote(in) + " -c:a " +
                       (ima ? "adpcm_ima_wav" : "adpcm_ms") + " -block_size " +
                       std::to_string(blockAlign) + " "},
        {"sox", "sox -D " + Quote(in) + (ima ? " -e ima-adpcm " : " -e ms-adpcm ")},
        {"libsndfile",
         std::string("sndfile-convert ") + (ima ? "-ima-adpcm " : "-ms-adpcm ") + Quote(in) + " "}};
    std::vector<PeerSnr> snrs;
    for (const auto& [tool, command] : commands) {
        const auto out = dir.File(tool + ".wav");
        // A failure here does not end the loop, so the remaining tools are still run.
        EXPECT_EQ(RunCommand(command + Quote(out)).status, 0) << command;
        snrs.push_back({tool, SnrDb(input, AsSamples(FfmpegDecode(out)))});
    }
    return snrs;
}

void ExpectAtLeastAsClose(const std::string& what, double ours, const std::vector<PeerSnr>& peers) {
    std::printf("%s, SNR of ffmpeg's decode: ours %.2f dB", what.c_str(), ours);
    for (const auto& other : peers) {
        std::printf(", %s %.2f dB", other.tool.c_str(), other.snr);
        EXPECT_GE(ours, other.snr) << other.tool;
    }
    std::printf("\n");
}

} // namespace sonabrix::test
