/*
 * Keeps the table of containers and finds rows in it by name or by a destination's extension. Both
 * lookups scan the same constant table and compare letters without regard to case, and what they
 * return points into it, so it stays valid while the program runs. A failed lookup by name gives
 * nullptr, but one by destination falls back to the first row.
 */
#include "encoders/Containers.h"

#include <algorithm>
#include <array>
#include <string>

#include "encoders/EncWAV.h"
#include "encoders/flac/EncFLAC.h"
#include "encoders/mp3/EncMP3.h"
#include "encoders/opus/EncOpus.h"
#include "encoders/vorbis/EncVorbis.h"

namespace sonabrix {
namespace {

// Gives each writer's construction the same signature, so that a row can hold it as a plain
// function pointer.
template <typename Writer> std::unique_ptr<ContainerWriter> Make() {
    return std::make_unique<Writer>();
}

// The rows hold only views of these arrays, which therefore need static storage; the same goes for
// the arrays below.
constexpr std::array<std::string_view, 5> kWavExtensions = {"wav", "wave", "bwf", "rf64", "amb"};
constexpr std::array<std::string_view, 1> kFlacExtensions = {"flac"};
constexpr std::array<std::string_view, 1> kMp3Extensions = {"mp3"};
constexpr std::array<std::string_view, 2> kOggExtensions = {"ogg", "oga"};
constexpr std::array<std::string_view, 1> kOpusExtensions = {"opus"};

// One row per container; the order is the order they are listed in.
const std::array kContainers = {
    ContainerRow{"wav", kWavExtensions, "WAV (RIFF/WAVE, RF64 past 4 GiB)", &Make<EncWAV>, true},
    ContainerRow{"flac", kFlacExtensions, "FLAC (Free Lossless Audio Codec)", &Make<EncFLAC>},
    ContainerRow{"mp3", kMp3Extensions, "MP3 (LAME, with ID3v2 tags)", &Make<EncMP3>},
    ContainerRow{"ogg", kOggExtensions, "Ogg Vorbis (libvorbisenc)", &Make<EncVorbis>},
    ContainerRow{"opus", kOpusExtensions, "Ogg Opus (libopusenc)", &Make<EncOpus>},
};

// Folds only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters, must
// match exactly. Texts of different length are never equal.
bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

std::span<const ContainerRow> Containers() {
    return kContainers;
}

const ContainerRow* ContainerNamed(std::string_view name) {
    const auto row = std::ranges::find_if(
        kContainers, [name](const ContainerRow& r) { return SameLetters(r.name, name); });
    return row == kContainers.end() ? nullptr : &*row;
}

const ContainerRow& ContainerForDestination(std::string_view destination) {
    // The directories are cut off first, so that a dot in one of them is not taken for an
    // extension: "my.flac/take" leaves "take", which has none.
    const auto slash = destination.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? destination : destination.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // ".flac" alone is a hidden file's name, not an extension.
    if (dot != std::string_view::npos && dot > 0) {
        // Only what follows the last dot counts: "a.flac.mp3" gives "mp3". "take." gives an empty
        // extension, which no row holds.
        const std::string_view extension = base.substr(dot + 1);
        for (const ContainerRow& row : kContainers) {
            if (std::ranges::any_of(row.extensions, [extension](std::string_view e) {
                    return SameLetters(e, extension);
                })) {
                return row;
            }
        }
    }
    // This relies on WAV staying the first row of the table.
    return kContainers.front();
}

std::string ContainerNames() {
    std::string names;
    for (const ContainerRow& row : kContainers) {
        names.append(names.empty() ? "" : ", ").append(row.name);
    }
    return names;
}

} // namespace sonabrix
