#include <gtest/gtest.h>

#include "SonabrixRun.h"
#include "TestSupport.h"

namespace sonabrix {
namespace {

// `cmake --install` puts the program in the prefix's bin folder, where it runs.
TEST(Install, TheProgramGoesToTheBinFolder) {
    test::TempDir prefix;
    const std::string build = test::SonabrixProgram().substr(
        0, test::SonabrixProgram().size() - std::string("/bin/sonabrix").size());
    const auto install = test::RunCommand("cmake --install '" + build + "' --prefix '" +
                                          prefix.path().string() + "' 2>&1");
    ASSERT_EQ(install.status, 0) << install.out;
    const auto program = prefix.File("bin/sonabrix");
    EXPECT_EQ(test::RunCommand("'" + program + "' --version").out, "sonabrix 0.1.0\n");
    EXPECT_EQ(test::RunCommand("'" + program + "' tags --json >/dev/null").status, 0);
}

} // namespace
} // namespace sonabrix
