#include "kestle/thread/errorcodes.h"

#include <gtest/gtest.h>

namespace {

using Kestle::ErrorCode;

TEST(ErrorCodes, NamesTable) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, "Ok"},           {1, "BadParameter"},  {3, "Overflow"},        {7, "FileNotFound"},
        {11, "Corrupted"},   {13, "AlreadyExist"}, {19, "OutOfMemory"},    {23, "OutOfMBufs"},
        {25, "OperationAborted"}, {26, "SharingViolation"}, {27, "Unknown"}, {29, "Unknown"},
        {-1, "Unknown"},     {1000, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(Kestle::GetErrorName(c.code), c.name);
    }
}

uint32_t g_fakeCode = 0;
uint32_t FakeAccessor(uint32_t operation, uint32_t code) {
    if (operation == Kestle::kErrorSet)
        g_fakeCode = code;
    return g_fakeCode;
}

TEST(ErrorCodes, AccessorReplacementAndCurrentName) {
    // The built-in accessor, whatever the framework's start-up installed.
    const Kestle::ErrorAccessor started = Kestle::SetErrorAccessor(nullptr);
    Kestle::SetErrorCode(ErrorCode::TimeOut);
    EXPECT_EQ(Kestle::GetErrorCode(), ErrorCode::TimeOut);
    EXPECT_STREQ(Kestle::GetErrorName(Kestle::kCurrentErrorCode), "TimeOut");

    Kestle::ErrorAccessor builtIn = Kestle::SetErrorAccessor(FakeAccessor);
    ASSERT_NE(builtIn, nullptr);
    Kestle::SetErrorCode(ErrorCode::Conflict);
    EXPECT_EQ(g_fakeCode, 9u);
    EXPECT_STREQ(Kestle::GetErrorName(28), "Conflict");
    // A current code of 28 is named as it stands, never read again as "current".
    g_fakeCode = 28;
    EXPECT_STREQ(Kestle::GetErrorName(28), "Unknown");

    EXPECT_EQ(Kestle::SetErrorAccessor(nullptr), FakeAccessor);
    EXPECT_EQ(Kestle::GetErrorAccessor(), builtIn) << "null restores the built-in accessor";
    EXPECT_EQ(Kestle::GetErrorCode(), ErrorCode::TimeOut) << "the process-wide code was kept";
    Kestle::SetErrorCode(ErrorCode::Ok);
    Kestle::SetErrorAccessor(started);
}

} // namespace
