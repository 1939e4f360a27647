/*
 * Checks that repeated requests for one library give the same function table, and that a library
 * that cannot be loaded gives null and a failure text each time. That text outlives a test, so
 * both tests take it first.
 */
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
    platform::TakeLibraryFailure();
    const MathFunctions* first = LoadCodecLibrary<MathFunctions>("libm.so.6", BindCosine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cosine(0.0), 1.0);
    EXPECT_EQ(LoadCodecLibrary<MathFunctions>("libm.so.6", BindCosine), first);
    EXPECT_EQ(platform::TakeLibraryFailure(), "");
}

TEST(CodecLibrary, AMissingLibraryIsNotedAtEveryRequest) {
    platform::TakeLibraryFailure();
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        EXPECT_EQ(LoadCodecLibrary<AbsentFunctions>("libsonabrix-absent.so.0", BindCosine),
                  nullptr);
        const std::string failure = platform::TakeLibraryFailure();
        EXPECT_NE(failure.find("libsonabrix-absent.so.0 could not be loaded"), std::string::npos)
            << failure;
    }
}

} // namespace
} // namespace sonabrix
