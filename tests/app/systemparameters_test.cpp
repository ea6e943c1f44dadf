#include "app/systemparameters.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemParameters, ConstructionValues) {
    System::SystemParameters parameters;
    EXPECT_EQ(parameters.generalAssertMode, 0) << "assertions disabled";
    EXPECT_EQ(parameters.mathAssertMode, 0);
    EXPECT_EQ(parameters.memorySize, 0x200000u);
    EXPECT_EQ(parameters.secondarySize, 102400u);
    EXPECT_EQ(parameters.tertiarySize, 0x8000u);
    EXPECT_EQ(parameters.flags & 7, 2);
}

} // namespace
