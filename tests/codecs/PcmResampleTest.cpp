/*
 * Checks the PCM driver's sample-rate conversion by measurement instead of against stored output.
 * A parameterised test synthesises one second of a sine, converts it to another rate and channel
 * count, then checks the frame count and how far each output channel strays from a pure sine. The
 * fit leaves level, phase and offset free, so only distortion and noise count against the result.
 * A second test converts the same noise twice and compares the bytes.
 */
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "PcmTestKit.h"
#include "TestSupport.h"
#include "codecs/pcm/PcmDriver.h"

namespace sonabrix {
namespace {

using test::ConvertAll;
using test::PcmRecord;

// Must stay below half of both rates in a case, or the tone could not be represented on one side.
constexpr double kTone = 1000.0;

// One second of a 1 kHz sine at -1 dBFS, the same in every channel.
std::vector<uint8_t> Sine(uint32_t rate, uint16_t channels) {
    const double amplitude = 32768.0 * std::pow(10.0, -1.0 / 20.0);
    std::vector<int16_t> samples;
    for (uint32_t n = 0; n < rate; ++n) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * kTone * n / rate);
        // The peak is about 29205, so rounding stays inside int16_t and the input itself never
        // clips.
        samples.insert(samples.end(), channels, static_cast<int16_t>(std::lround(v)));
    }
    return test::Int16Bytes(samples);
}

// Least-squares fit of a sin + b cos + c at the tone's frequency; the residual's RMS relative to
// the fitted sine's, in dB.
double ResidualDb(const std::vector<double>& y, uint32_t rate) {
    std::array<std::array<double, 4>, 3> m{}; // normal equations, right-hand side in column 3
    for (std::size_t n = 0; n < y.size(); ++n) {
        const double w = 2 * std::numbers::pi * kTone * static_cast<double>(n) / rate;
        const std::array<double, 3> basis = {std::sin(w), std::cos(w), 1.0};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                m[i][j] += basis[i] * basis[j];
            }
            m[i][3] += basis[i] * y[n];
        }
    }
    for (std::size_t p = 0; p < 3; ++p) { // Gauss-Jordan; the matrix is well conditioned
        for (std::size_t r = 0; r < 3; ++r) {
            if (r != p) {
                // The factor is taken before the inner loop, which overwrites m[r][p] when k
                // reaches p.
                const double f = m[r][p] / m[p][p];
                for (std::size_t k = 0; k < 4; ++k) {
                    m[r][k] -= f * m[p][k];
                }
            }
        }
    }
    // Elimination has left each row with just its diagonal and right-hand side, so one division
    // solves it.
    const double a = m[0][3] / m[0][0];
    const double b = m[1][3] / m[1][1];
    const double c = m[2][3] / m[2][2];
    double residual = 0;
    for (std::size_t n = 0; n < y.size(); ++n) {
        const double w = 2 * std::numbers::pi * kTone * static_cast<double>(n) / rate;
        const double e = y[n] - (a * std::sin(w) + b * std::cos(w) + c);
        residual += e * e;
    }
    const double residualRms = std::sqrt(residual / static_cast<double>(y.size()));
    // A sine's RMS is its peak over the square root of 2, and a and b together give the peak. An
    // empty y would divide by zero above; the caller rules that out.
    return 20 * std::log10(residualRms / std::sqrt((a * a + b * b) / 2));
}

struct RateCase {
    uint32_t inRate;
    uint32_t outRate;
    uint16_t inChannels;
    uint16_t outChannels;
};

class PcmResample : public testing::TestWithParam<RateCase> {};

TEST_P(PcmResample, KeepsASineCleanAndTheLengthExact) {
    const RateCase c = GetParam();
    const auto conversion = PcmDriver().OpenConversion(PcmRecord(c.inRate, c.inChannels, 16),
                                                       PcmRecord(c.outRate, c.outChannels, 16));
    ASSERT_NE(conversion, nullptr);
    const auto in = Sine(c.inRate, c.inChannels);
    const auto bytes = ConvertAll(*conversion, in, 8192);
    EXPECT_LE(bytes.size(), conversion->DestinationBound(in.size()));
    const auto out = test::ToInt16(bytes);
    const std::size_t frames = out.size() / c.outChannels;
    // One second in: round(frames x ratio) is the output rate.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.outRate), 2.0);

    // Frames dropped at each end, where the tone starts and stops abruptly and would spoil the
    // fit. The assertion below also keeps the unsigned frames - kEdge from wrapping.
    constexpr std::size_t kEdge = 400;
    ASSERT_GT(frames, 4 * kEdge);
    for (uint16_t ch = 0; ch < c.outChannels; ++ch) {
        std::vector<double> y;
        for (std::size_t f = kEdge; f < frames - kEdge; ++f) {
            // Samples are interleaved: frame 400 of channel 1 in stereo is out[801]. Starting at
            // frame 400 merely shifts the phase, which the sine and cosine terms absorb.
            y.push_back(out[f * c.outChannels + ch]);
        }
        // For an unchanged level, -90 dB is a residual RMS of about 0.65 of a 16-bit step;
        // rounding to 16 bits alone costs about 0.29.
        EXPECT_LE(ResidualDb(y, c.outRate), -90.0) << "channel " << ch;
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in RateCase's namespace.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.inRate << " Hz x " << c.inChannels << " to " << c.outRate << " Hz x " << c.outChannels;
}

INSTANTIATE_TEST_SUITE_P(Rates, PcmResample,
                         testing::Values(RateCase{44100, 48000, 2, 2}, RateCase{48000, 22050, 1, 1},
                                         RateCase{44100, 48000, 2, 1},
                                         RateCase{22050, 44100, 1, 2}),
                         [](const testing::TestParamInfo<RateCase>& param) {
                             // Test names must be unique and free of punctuation; the first case
                             // becomes 44100x2To48000x2.
                             const RateCase& c = param.param;
                             return std::to_string(c.inRate) + "x" + std::to_string(c.inChannels) +
                                    "To" + std::to_string(c.outRate) + "x" +
                                    std::to_string(c.outChannels);
                         });

TEST(PcmResampleOutput, IsTheSameBytesOnEveryRun) {
    const auto noise = test::NoiseBytes(4 * 30000);
    std::vector<std::vector<uint8_t>> runs;
    for (std::size_t run = 0; run < 2; ++run) {
        const auto conversion =
            PcmDriver().OpenConversion(PcmRecord(44100, 2, 16), PcmRecord(48000, 2, 16));
        ASSERT_NE(conversion, nullptr);
        // The third argument differs between runs, 3000 then 4000, and must not affect the output.
        runs.push_back(ConvertAll(*conversion, noise, 3000 + 1000 * run, 5000));
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Raising the rate must lengthen the data; this also stops two empty results from passing as
    // equal.
    EXPECT_GT(runs[0].size(), noise.size());
}

} // namespace
} // namespace sonabrix
