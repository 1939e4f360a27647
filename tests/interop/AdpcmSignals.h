// The signals the ADPCM encoders are measured on (made by tests/data/adpcm-signals, each mono
// and stereo), and the other tools' encodings of them to compare ours with.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace sonabrix::test {

struct SignalCase {
    std::string name;
    uint32_t rate = 0;
    uint16_t channels = 0;
};

// How a test names the case it runs.
void PrintTo(const SignalCase& signal, std::ostream* out);

// Every signal the script lists, mono and stereo.
std::vector<SignalCase> AdpcmSignalCases();
std::string SignalCaseName(const testing::TestParamInfo<SignalCase>& info);
// Writes the signal as a 16-bit WAV file at path; its interleaved samples.
std::vector<int16_t> MakeSignal(const SignalCase& signal, const std::string& path);

// A test of one case: the signal written to in() in a folder of its own.
class AdpcmSignalTest : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        input_ = MakeSignal(GetParam(), in());
        ASSERT_FALSE(input_.empty());
    }
    std::string in() const { return dir_.File("in.wav"); }

    TempDir dir_;
    std::vector<int16_t> input_;
};

enum class AdpcmKind { Ima, Ms };

struct PeerSnr {
    std::string tool;
    double snr = 0;
};

// ffmpeg (told to write blocks of blockAlign bytes), sox and libsndfile encode the WAV file
// `in` into the kind of ADPCM, each in a file of its own in dir; ffmpeg decodes each, and the
// SNR of the decode against input (the samples of `in`) follows the tool's name.
std::vector<PeerSnr> PeerSnrs(AdpcmKind kind, const std::string& in, uint16_t blockAlign,
                              std::span<const int16_t> input, const TempDir& dir);

// Prints our SNR and the peers' on one line, and expects ours at least as high as each.
void ExpectAtLeastAsClose(const std::string& what, double ours, const std::vector<PeerSnr>& peers);

} // namespace sonabrix::test
