// sonabrix demo: a generated ten-second sample converted into the suggested format of every
// installed tag, with a table of what came out.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <vector>

#include <sonabrix/cSonabrix.h>

#include "CommandSink.h"
#include "Commands.h"
#include "FormatSelection.h"
#include "TextEscape.h"
#include "WavFiles.h"

namespace sonabrix::cli {
namespace {

constexpr uint32_t kRate = 44100;
constexpr double kSeconds = 10;

// An A minor chord on the left, a rising sweep on the right, both fading in and out.
std::vector<int16_t> Sample() {
    // Frames are left and right pairs: 441000 frames make 882000 samples, the left one at 2 * i
    // and the right one after it.
    const auto frames = static_cast<std::size_t>(kRate * kSeconds);
    std::vector<int16_t> samples(frames * 2);
    const double chord[] = {220.0, 261.63, 329.63};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rises from 0 to 1 over the first quarter second and falls over the last: 0.4 at t = 0.1,
        // 1 from 0.25 to 9.75.
        const double envelope = std::min({1.0, t * 4, (kSeconds - t) * 4});
        double left = 0;
        for (const double f : chord) {
            // A third of each note keeps the sum within -1 to 1, so the peak of 0.6 * 32767, about
            // 19660, fits in 16 bits.
            left += std::sin(2 * std::numbers::pi * f * t) / 3;
        }
        // The sweep's phase integrates a frequency rising from 100 Hz to 8 kHz.
        const double f0 = 100;
        // Growth per second of the exponential sweep, ln(80) / 10 or about 0.438: the frequency is
        // f0 * exp(k * t), so about 894 Hz at 5 s and 8000 Hz at 10 s.
        const double k = std::log(8000.0 / f0) / kSeconds;
        const double right = std::sin(2 * std::numbers::pi * f0 * (std::exp(k * t) - 1) / k);
        samples[2 * i] = static_cast<int16_t>(std::lround(0.6 * 32767 * envelope * left));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(0.5 * 32767 * envelope * right));
    }
    return samples;
}

// Makes a tag's name fit for a file name, byte for byte: "A/B 3" gives "a-b-3", so no slash can
// reach the path. Different names may give the same text.
std::string Slug(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out +=
            std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    }
    return out;
}

// The folder named, made where missing, or a new temporary one; nothing once the error,
// with the system's reason, is printed.
std::optional<std::filesystem::path> DemoFolder(const std::optional<std::string>& folder) {
    std::error_code ec;
    if (folder) {
        std::filesystem::create_directories(*folder, ec);
        // An existing folder is no error to create_directories. The short circuit keeps its error
        // for the message; with ec clear, the path is there but is not a folder.
        if (ec || !std::filesystem::is_directory(*folder, ec)) {
            PrintError(1, "cannot make the folder " + *folder + " for the demo (" +
                              (ec ? ec.message() : "a file has its name") +
                              "); name another folder");
            return std::nullopt;
        }
        return *folder;
    }
    const auto temporary = std::filesystem::temp_directory_path(ec);
    std::string pattern = (temporary / "sonabrix-demo-XXXXXX").string();
    // mkdtemp writes the name it made over the Xs in pattern, which is why the string is mutable
    // and is itself the result. It is not tried when the temporary directory is unknown.
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        PrintError(1, "cannot make a folder for the demo in " + temporary.string() + " (" +
                          (ec ? ec.message() : std::strerror(errno)) + "); set TMPDIR");
        return std::nullopt;
    }
    return pattern;
}

} // namespace

int Demo(const std::optional<std::string>& folder) {
    const auto found = DemoFolder(folder);
    if (!found) {
        return kExitFailed;
    }
    const auto& dir = *found;
    const auto source = (dir / "sample.wav").string();
    const auto samples = Sample();
    if (!WritePcmWav(source, kRate, 2, samples)) {
        PrintError(1, "cannot write " + source);
        return kExitFailed;
    }
    std::printf("demo folder: %s\nsource: sample.wav, 44.100 kHz, 16 Bit, Stereo, %.0f s, %ju "
                "bytes\n\n",
                Escaped(dir.string()).c_str(), kSeconds,
                static_cast<uintmax_t>(std::filesystem::file_size(source)));
    std::printf("%-20s %-34s %12s %7s %8s\n", "tag", "format", "size", "ratio", "time");

    cSonabrix control;
    CommandSink sink;
    // The sink is attached before Init and GetTags because what they report, the tag list
    // included, is read from it.
    control.Advise(sink);
    control.Init();
    control.GetTags(0, 0, 0, 0, ACM_ALL);
    // A copy, so that later calls reporting to the sink cannot change the list under the loop.
    const auto tags = sink.tags;
    const double sourceBytes = static_cast<double>(std::filesystem::file_size(source));
    int failures = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        FormatRequest request;
        request.tag = tags[i];
        const auto chosen = ChooseFormat(control, request, AudioFormat::Samples(kRate, 2, 16));
        if (!chosen) {
            // A tag that fails is counted and the rest still run; one failure is enough for the
            // failing exit code.
            ++failures;
            continue;
        }
        // The number keeps two tags with the same slug from sharing a file. It is the tag's place
        // in the list, so a failed tag leaves a gap.
        const auto out = (dir / (std::to_string(i + 1) + "-" + Slug(tags[i]) + ".wav")).string();
        control.SourceFile(source);
        control.Destination(out);
        // Only the conversion is timed, not the choice of format, and by a clock that setting the
        // system time does not move.
        const auto start = std::chrono::steady_clock::now();
        control.ConvertX();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sink.done) {
            ++failures;
            continue;
        }
        // Cleared after each success, or the next tag's failed conversion would pass for a
        // finished one.
        sink.done = false;
        std::error_code ec;
        const auto size = std::filesystem::file_size(out, ec);
        std::printf("%-20s %-34s %12ju %6.1f%% %7.3fs\n", chosen->tagName.c_str(),
                    chosen->formatName.c_str(), static_cast<uintmax_t>(size),
                    100.0 * static_cast<double>(size) / sourceBytes, seconds);
    }
    return failures == 0 ? kExitOk : kExitFailed;
}

} // namespace sonabrix::cli
