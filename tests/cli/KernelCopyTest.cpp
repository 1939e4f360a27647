// A same-format PCM copy has the kernel move its data (copy_file_range) from the source into
// the temporary file, in few calls, reading none of them into memory; a conversion that changes
// the data moves them through memory as before. Watched with strace.
#include <gtest/gtest.h>
#include <regex>

#include "SonabrixRun.h"
#include "TestSupport.h"
#include "WavFiles.h"

namespace sonabrix {
namespace {

struct Traced {
    int status = -1;
    int copies = 0;         // copy_file_range calls from the source into the temporary file
    int64_t copied = 0;     // the bytes they moved
    int64_t sourceRead = 0; // the bytes read() took from the source
};

Traced ConvertTraced(const test::TempDir& dir, const std::vector<std::string>& options) {
    // LeakSanitizer cannot run under ptrace; the other runs of the suite check for leaks.
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" "
                          "strace -f -qq -y -e trace=copy_file_range,read -o '" +
                          dir.File("trace") + "' '" + test::SonabrixProgram() + "' convert '" +
                          dir.File("in.wav") + "' '" + dir.File("out.wav") + "'";
    for (const auto& o : options) {
        command += " '" + o + "'";
    }
    Traced t;
    t.status = test::RunCommand(command + " 2>&1").status;
    // Into the output being written: unnamed ("#INODE>(deleted)") or a temporary file.
    const std::regex copy(R"(copy_file_range\(\d+<[^>]*/in\.wav>, .*\d+<[^>]*/)"
                          R"((#\d+>\(deleted\)|\.out\.wav\.sonabrix-[^>]*>), .*\) = (\d+))");
    const std::regex read(R"(read\(\d+<[^>]*/in\.wav>, .*\) = (\d+))");
    for (const auto& line : test::SplitLines(test::ReadText(dir.File("trace")))) {
        std::smatch m;
        if (std::regex_search(line, m, copy)) {
            ++t.copies;
            t.copied += std::stoll(m[2]);
        } else if (std::regex_search(line, m, read)) {
            t.sourceRead += std::stoll(m[1]);
        }
    }
    return t;
}

TEST(KernelCopy, ASameFormatCopyMovesItsDataInTheKernel) {
    ASSERT_EQ(test::RunCommand("strace -V >/dev/null 2>&1").status, 0) << "strace is needed";
    const int64_t dataBytes = 30 * 176400; // 30 s of 44.1 kHz 16-bit stereo
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool kernel;
    } cases[] = {
        {"the same format", {}, true},
        {"without a header", {"--raw"}, true},
        {"another depth", {"--bits", "8"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::WriteFile(dir.File("in.wav"), test::PcmWav(44100, 2, 16, 30));
        const Traced t = ConvertTraced(dir, c.options);
        ASSERT_EQ(t.status, 0);
        if (c.kernel) {
            EXPECT_EQ(t.copied, dataBytes);
            // The first block at once, then batches of 8 MiB.
            EXPECT_GE(t.copies, 2);
            EXPECT_LE(t.copies, 2 + dataBytes / (8 << 20));
            EXPECT_LT(t.sourceRead, dataBytes / 10);
            const auto out = test::ReadFile(dir.File("out.wav"));
            const auto in = test::DataOf(dir.File("in.wav"));
            ASSERT_GE(out.size(), in.size());
            EXPECT_TRUE(std::equal(in.begin(), in.end(), out.end() - static_cast<long>(in.size())));
        } else {
            EXPECT_EQ(t.copies, 0);
            EXPECT_GE(t.sourceRead, dataBytes);
        }
    }
}

} // namespace
} // namespace sonabrix
