// convert's choice of the output container: by DST's extension, by --container, with the
// writers' settings; what a container cannot hold is refused before anything is written.
#include <filesystem>
#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

using Args = std::vector<std::string>;

// Takes at most four bytes, so an empty or shorter file yields a shorter string that fails the
// comparison instead of being read past its end.
std::string Magic(const std::string& path) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.begin() + std::min<std::size_t>(4, bytes.size()));
}

TEST(ContainerCommand, TheDestinationsNameOrContainerChoosesTheWriter) {
    struct Case {
        const char* name;
        std::string destination;
        Args options;
        int status;
        std::string magic; // of the file written; empty: nothing is written
        std::string error; // part of standard error
    };
    // Status 1 belongs to requests refused for their container or codec, status 2 to a value the
    // option's own range check turns down, as level 9 against 0 to 8. A refused case has an empty
    // magic, and its error is a part of the message.
    const Case cases[] = {
        {"a .flac name writes FLAC", "out.flac", {}, 0, "fLaC", ""},
        {"any case of the extension", "OUT.FLAC", {}, 0, "fLaC", ""},
        {"FLAC at level 8", "out.flac", {"--level", "8"}, 0, "fLaC", ""},
        {"FLAC of 16 bits from 24", "out.flac", {"--bits", "16"}, 0, "fLaC", ""},
        {"--container says it where the name does not",
         "out.audio",
         {"--container", "flac"},
         0,
         "fLaC",
         ""},
        {"--container wav over a .flac name", "out.flac", {"--container", "wav"}, 0, "RIFF", ""},
        {"a .wav name writes WAV", "out.wav", {}, 0, "RIFF", ""},
        {"another name is refused as before", "out.xyz", {}, 1, "", "the output is a WAV file"},
        {"an unknown container",
         "out.flac",
         {"--container", "aiff"},
         1,
         "",
         "no container is named \"aiff\"; the containers are: wav, flac"},
        {"a level out of range",
         "out.flac",
         {"--level", "9"},
         2,
         "",
         "--level: Value 9 not in range 0 to 8"},
        {"a WAV codec into FLAC", "out.flac", {"--tag", "ima"}, 1, "", "holds PCM"},
    };
    const test::TempDir dir;
    const auto source = dir.File("in.wav");
    // The source has 24 bits, so the 16-bit FLAC case really reduces the depth. Every case reads
    // this file, hence the assertion.
    ASSERT_EQ(
        test::RunCommand("sox -n -r 44100 -c 2 -b 24 '" + source + "' synth 0.5 sine 440").status,
        0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto destination = dir.File(c.destination);
        // Several cases share out.flac. Without the removal a refused case would find the file of
        // an earlier one and fail its check for absence. Removing a file that is not there is no
        // error.
        std::filesystem::remove(destination);
        Args args = {"convert", "-q", source, destination};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = test::RunSonabrix(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty expected text is found at position 0, so the successful cases pass here
        // whatever standard error holds.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        if (c.magic.empty()) {
            EXPECT_FALSE(std::filesystem::exists(destination));
        } else {
            EXPECT_EQ(Magic(destination), c.magic);
        }
    }
}

} // namespace
} // namespace sonabrix
