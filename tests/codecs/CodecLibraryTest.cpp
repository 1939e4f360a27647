#include "codecs/CodecLibrary.h"

#include <gtest/gtest.h>

namespace sonabrix {
namespace {

struct MathFunctions {
    double (*cosine)(double) = nullptr;
};

// A type of its own, so that this test uses another instantiation of LoadCodecLibrary than the one
// for MathFunctions.
struct AbsentFunctions {
    double (*cosine)(double) = nullptr;
};

template <typename Functions> bool BindCosine(platform::SharedLibrary& so, Functions& f) {
    return so.Bind(f.cosine, "cos");
}

TEST(CodecLibrary, LoadsOnceAndGivesTheFunctions) {
    const auto& first = LoadCodecLibrary<MathFunctions>("libm.so.6", BindCosine);
    ASSERT_NE(first.Usable(), nullptr);
    EXPECT_EQ(first.Usable()->cosine(0.0), 1.0);
    EXPECT_EQ(&LoadCodecLibrary<MathFunctions>("libm.so.6", BindCosine), &first);
    EXPECT_EQ(first.Failure(), "");
}

// The failure is the library's own, the same at every request and on every thread: nothing of
// it waits on the thread that asked first.
TEST(CodecLibrary, AMissingLibrarySaysWhyAtEveryRequest) {
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        const auto& loaded =
            LoadCodecLibrary<AbsentFunctions>("libsonabrix-absent.so.0", BindCosine);
        EXPECT_EQ(loaded.Usable(), nullptr);
        EXPECT_NE(loaded.Failure().find("libsonabrix-absent.so.0 could not be loaded"),
                  std::string::npos)
            << loaded.Failure();
    }
}

} // namespace
} // namespace sonabrix
