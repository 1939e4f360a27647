// Every test program runs with the library's own codecs installed, as a host has them.
#include <gtest/gtest.h>

#include "codecs/BuiltInDrivers.h"

int main(int argc, char** argv) {
    sonabrix::InstallBuiltInDrivers();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
