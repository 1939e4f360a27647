// The codec libraries are opened when their codec first converts: a program whose LAME,
// libmpg123, libgsm or libsoxr cannot be loaded still copies PCM and shows files, and a run that
// needs the missing library fails naming it. Each run hides the libraries in a mount namespace
// of its own, bound over by /dev/null, as an uninstalled or broken package leaves them.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "CodedFiles.h"
#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

using Args = std::vector<std::string>;

constexpr const char* kAllCodecLibraries[] = {
    "libmp3lame.so.0", "libmpg123.so.0",     "libgsm.so.1",     "libsoxr.so.0",
    "libFLAC.so.12",   "libvorbisfile.so.3", "libopusfile.so.0"};

// One shell word.
std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Hides each soname given before "--" (the file the loader's cache names for it), then runs
// what follows.
constexpr const char* kHideScript = R"sh(set -e
while [ "$1" != -- ]; do
    lib=$(ldconfig -p | awk -v name="$1" '$1 == name { print $NF; exit }')
    [ -n "$lib" ] || { echo "no $1 in the loader cache" >&2; exit 99; }
    mount --bind /dev/null "$(readlink -f "$lib")"
    shift
done
shift
exec "$@"
)sh";

bool CanHideLibraries() {
    return test::RunCommand("unshare -m true 2>/dev/null").status == 0;
}

test::ProgramRun RunWithout(const test::TempDir& dir, const std::vector<std::string>& libraries,
                            const Args& args) {
    const auto script = dir.File("hide.sh");
    std::ofstream(script) << kHideScript;
    std::string command = "unshare -m sh " + Quoted(script);
    for (const auto& library : libraries) {
        command += " " + Quoted(library);
    }
    command += " -- timeout 120 " + Quoted(test::SonabrixProgram());
    for (const auto& a : args) {
        command += " " + Quoted(a);
    }
    const auto err = dir.File("stderr");
    const auto r = test::RunCommand(command + " </dev/null 2>" + Quoted(err));
    return {r.status, r.out, test::ReadText(err)};
}

TEST(MissingLibrary, ARunThatNeedsItFailsNamingIt) {
    if (!CanHideLibraries()) {
        GTEST_SKIP() << "no mount namespace to hide a library in";
    }
    const struct {
        const char* library;
        std::string source;
        Args options;
        std::string error;
    } cases[] = {
        {"libmp3lame.so.0",
         "pcm_s16_stereo_44100.wav",
         {"--tag", "MPEG"},
         "error 6: Can't init formats conversion: libmp3lame.so.0 could not be loaded ("},
        {"libmpg123.so.0",
         "mp3_stereo_44100_128k.wav",
         {},
         "error 5: Can't init conversion: libmpg123.so.0 could not be loaded ("},
        {"libmpg123.so.0",
         "mp3/vbr_mono_22050.mp3",
         {},
         "error 1: Could not open file: libmpg123.so.0 could not be loaded ("},
        {"libgsm.so.1",
         "pcm_s16_mono_8000.wav",
         {"--tag", "GSM"},
         "error 6: Can't init formats conversion: libgsm.so.1 could not be loaded ("},
        {"libsoxr.so.0",
         "pcm_s16_stereo_44100.wav",
         {"--rate", "22050"},
         "error 6: Can't init formats conversion: libsoxr.so.0 could not be loaded ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        test::TempDir dir;
        const auto out = dir.File("out.wav");
        Args args = {"convert", test::Fixture(c.source), out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunWithout(dir, {c.library}, args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        // The same run with the library in place converts.
        const auto whole = test::RunSonabrix(args);
        EXPECT_EQ(whole.status, 0) << whole.err;
    }
}

TEST(MissingLibrary, CopiesAndFactsNeedNone) {
    if (!CanHideLibraries()) {
        GTEST_SKIP() << "no mount namespace to hide a library in";
    }
    test::TempDir dir;
    const std::vector<std::string> all(std::begin(kAllCodecLibraries),
                                       std::end(kAllCodecLibraries));
    const auto source = test::Fixture("pcm_s16_stereo_44100.wav");
    const auto copy = RunWithout(dir, all, {"convert", source, dir.File("copy.wav")});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(test::DataOf(dir.File("copy.wav")), test::DataOf(source));
    const auto adpcm =
        RunWithout(dir, all, {"convert", source, dir.File("ima.wav"), "--tag", "IMA ADPCM"});
    EXPECT_EQ(adpcm.status, 0) << adpcm.err;
    const auto info = RunWithout(dir, all, {"info", test::Fixture("mp3_stereo_44100_128k.wav")});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("tag_name: MPEG Layer-3"), std::string::npos) << info.out;
}

// A FLAC, Ogg Vorbis or Opus file whose library is missing is still recognised, and refused
// naming the library; the other kinds are read as ever.
TEST(MissingLibrary, ACompressedSourceNamesItsLibrary) {
    if (!CanHideLibraries()) {
        GTEST_SKIP() << "no mount namespace to hide a library in";
    }
    if (const auto missing = test::MissingTool({"sox", "flac", "oggenc", "opusenc"});
        !missing.empty()) {
        GTEST_SKIP() << missing << " is not installed";
    }
    test::TempDir dir;
    ASSERT_TRUE(test::MakeSignal(dir, "src.wav", 44100, 2, 16, 1));
    ASSERT_TRUE(test::RunIn(dir, "flac -s src.wav -o song.flac && oggenc -Q src.wav -o song.ogg "
                                 "&& opusenc --quiet src.wav song.opus"));
    const struct {
        const char* library;
        const char* file;
    } cases[] = {
        {"libFLAC.so.12", "song.flac"},
        {"libvorbisfile.so.3", "song.ogg"},
        {"libopusfile.so.0", "song.opus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const auto out = dir.File("out.wav");
        const auto run = RunWithout(dir, {c.library}, {"convert", dir.File(c.file), out});
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string error =
            std::string("error 1: Could not open file: ") + c.library + " could not be loaded (";
        EXPECT_EQ(run.err.rfind(error, 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        const auto wav = RunWithout(dir, {c.library}, {"convert", dir.File("src.wav"), out});
        EXPECT_EQ(wav.status, 0) << wav.err;
        std::filesystem::remove(out);
    }
}

} // namespace
} // namespace sonabrix
