// The end-to-end cases' entry: GoogleTest's own, and the build's kind.

#include <gtest/gtest.h>

#include "program.hpp"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!kelvor::test::takeTargetArguments(argc, argv)) {
        return 2;
    }
    return RUN_ALL_TESTS();
}
