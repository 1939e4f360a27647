/*
 * Puts our own reader and writer and the command-line tools behind one shape, a file path in and
 * bytes out, so that a test can compare their results directly. Each tool decode writes raw PCM
 * into a temporary directory through RunDecoder, which reads it back while that directory's object
 * is still alive. A failed decode gives an empty vector, so a test should check that one side is
 * not empty, or two failures would compare equal.
 */
#include "InteropKit.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "encoders/EncWAV.h"
#include "engine/cPCM.h"
#include "sources/DecWAV.h"

namespace sonabrix::test {
namespace {

// The quotes keep the shell from splitting or expanding the path, which must therefore hold no
// single quote itself.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// Runs a tool that writes raw PCM to a file, keeping its standard error.
std::vector<uint8_t> RunDecoder(const std::string& command, const std::string& out,
                                std::string* log) {
    TempDir dir;
    const auto err = dir.File("stderr.txt");
    const auto r = RunCommand(command + " 2>" + Quote(err));
    // The log is filled before the status is looked at, so a caller also gets the message of a
    // tool that failed.
    if (log != nullptr) {
        const auto text = std::filesystem::exists(err) ? ReadFile(err) : std::vector<uint8_t>{};
        log->assign(text.begin(), text.end());
    }
    if (r.status != 0 || !std::filesystem::exists(out)) {
        return {};
    }
    return ReadFile(out);
}

} // namespace

std::string Sha256Hex(std::span<const uint8_t> bytes) {
    TempDir dir;
    const auto path = dir.File("bytes");
    WriteFile(path, bytes);
    const auto out = CommandOutput("sha256sum " + Quote(path));
    // sha256sum prints the digest, then spaces and the file name, so the digest ends at the first
    // space.
    return out.substr(0, out.find(' '));
}

std::vector<uint8_t> OurDecode(const std::string& path) {
    auto source = std::make_shared<DecWAV>();
    if (source->OpenSource(path) != SourceStatus::Ok) {
        return {};
    }
    cPCM pcm;
    if (!pcm.InitConversion(source, nullptr, true)) {
        return {};
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk(8000);
    while (true) {
        int32_t got = 0;
        pcm.GetSamples(chunk, got);
        // Appended before the end is tested, so that the bytes of the last call are kept; only the
        // first `got` bytes of the buffer belong to this call.
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        if (pcm.EndOfStream()) {
            return out;
        }
    }
}

std::vector<uint8_t> FfmpegDecode(const std::string& path, std::string* log) {
    TempDir dir;
    const auto out = dir.File("out.raw");
    return RunDecoder("ffmpeg -nostdin -v warning -i " + Quote(path) +
                          " -f s16le -acodec pcm_s16le " + Quote(out),
                      out, log);
}

std::vector<uint8_t> SoxDecode(const std::string& path, std::string* log) {
    TempDir dir;
    const auto out = dir.File("out.raw");
    return RunDecoder(
        "sox -D -V2 " + Quote(path) + " -t raw -e signed-integer -b 16 -L " + Quote(out), out, log);
}

std::vector<uint8_t> SndfileDecode(const std::string& path, std::string* log) {
    TempDir dir;
    const auto out = dir.File("out.raw");
    return RunDecoder("sndfile-convert -pcm16 -endian=little " + Quote(path) + " " + Quote(out),
                      out, log);
}

bool OurEncode(std::span<const int16_t> samples, uint32_t rate, uint16_t channels,
               std::span<const uint8_t> record, const std::string& path, EncoderQuality quality) {
    EncWAV writer;
    writer.SetFormat(record, "test", "test");
    writer.SetStreamSettings({.quality = quality});
    int32_t chunk = 0;
    if (writer.Init(path, static_cast<int32_t>(rate), static_cast<int16_t>(channels), 16, chunk) !=
        WriterStatus::Ok) {
        return false;
    }
    const auto bytes = AsBytes(samples);
    // Init has set the chunk size in bytes, which must be above zero for the loop to advance. The
    // last piece may be shorter: 10000 bytes in chunks of 4096 go as 4096, 4096 and 1808.
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(chunk)) {
        const auto n = std::min(bytes.size() - at, static_cast<std::size_t>(chunk));
        if (writer.Encode(std::span(bytes).subspan(at, n)) != WriterStatus::Ok) {
            writer.DeInit();
            return false;
        }
    }
    writer.DeInit();
    return true;
}

std::vector<int16_t> MusicLike(double seconds, uint32_t rate, uint16_t channels) {
    TempDir dir;
    const auto out = dir.File("music.raw");
    const std::string remix = channels == 1 ? "remix 1v0.7,2v0.3" : "remix 1v0.7,2v0.3 1v0.3,2v0.7";
    // -R starts sox's random numbers from a fixed seed, so the pink noise repeats from run to run,
    // and -D keeps dither out.
    CommandOutput("sox -R -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                  " -b 16 -e signed-integer -L -t raw " + Quote(out) + " synth " +
                  std::to_string(seconds) + " sine 220-1760 pinknoise " + remix + " gain -n -3");
    return AsSamples(ReadFile(out));
}

std::string ToolWarnings(const std::string& log) {
    std::string kept;
    std::size_t at = 0;
    while (at < log.size()) {
        // A last line without a newline ends at the end of the log. An empty line matches none of
        // the filters below and is kept as a bare newline, so it counts as a warning.
        const auto end = std::min(log.find('\n', at), log.size());
        const auto line = log.substr(at, end - at);
        if (!line.starts_with("Guessed Channel Layout") &&
            !line.ends_with("Multiple frames in a packet.") &&
            !line.ends_with("Estimating duration from bitrate, this may be inaccurate") &&
            line.find("ignoring wrong sample_count") == std::string::npos &&
            !line.ends_with("Discarding ID3 tags because more suitable tags were found.")) {
            kept += line + "\n";
        }
        at = end + 1;
    }
    return kept;
}

std::vector<int16_t> AsSamples(std::span<const uint8_t> bytes) {
    // An odd last byte is dropped: 5 bytes give 2 samples. The low byte comes first, so 00 80
    // becomes 0x8000, which is -32768.
    std::vector<int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] =
            static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return out;
}

std::vector<uint8_t> AsBytes(std::span<const int16_t> samples) {
    return Int16Bytes(samples);
}

double SnrDb(std::span<const int16_t> reference, std::span<const int16_t> test) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i];
        // Samples missing from a short `test` count as silence and so as noise; samples past the
        // reference's end are ignored.
        const double t = i < test.size() ? test[i] : 0.0;
        signal += r * r;
        noise += (r - t) * (r - t);
    }
    // Equal signals would divide by zero, so they get 200 dB, as does an empty reference. One
    // sample of 1000 decoded as 990 gives 1000000 / 100, which is 40 dB.
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

} // namespace sonabrix::test
