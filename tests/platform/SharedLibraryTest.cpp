/*
 * Binds a function from the C math library, then asks for a missing symbol and a missing library,
 * checking that Bind, Usable and Failure agree each time.
 */
#include "platform/library/SharedLibrary.h"

#include <gtest/gtest.h>

namespace sonabrix::platform {
namespace {

TEST(SharedLibrary, BindsTheFunctionsOfALibraryAndNamesWhatIsMissing) {
    using Cosine = double (*)(double);
    const struct {
        const char* library;
        const char* symbol;
        bool usable;
        std::vector<std::string> failureNames; // what the failure text must name
    } cases[] = {
        {"libm.so.6", "cos", true, {}},
        {"libm.so.6",
         "sonabrix_no_such_function",
         false,
         {"libm.so.6", "sonabrix_no_such_function"}},
        {"libsonabrix-absent.so.0",
         "cos",
         false,
         {"libsonabrix-absent.so.0", "could not be loaded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.symbol);
        // A library that cannot be loaded must not make the constructor throw: the failure shows
        // in Bind's result and in the text of Failure.
        SharedLibrary library(c.library);
        Cosine cosine = nullptr;
        EXPECT_EQ(library.Bind(cosine, c.symbol), c.usable);
        EXPECT_EQ(library.Usable(), c.usable);
        EXPECT_EQ(library.Failure().empty(), c.usable) << library.Failure();
        // Usable cases list no names, so this loop runs for failures only.
        for (const auto& name : c.failureNames) {
            EXPECT_NE(library.Failure().find(name), std::string::npos) << library.Failure();
        }
        if (c.usable) {
            ASSERT_NE(cosine, nullptr);
            // Calling through the pointer shows that the right function was bound: cos(0) is
            // exactly 1.
            EXPECT_EQ(cosine(0.0), 1.0);
        } else {
            EXPECT_EQ(cosine, nullptr);
        }
    }
}

} // namespace
} // namespace sonabrix::platform
