#include "ostrel/support.h"

#include "ostrel/core/errortexttable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/result.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Ostrel;

TEST(Result, CodesAndTextForm) {
    const Result failure;
    EXPECT_FALSE(failure.IsSuccess());
    EXPECT_EQ(failure.GetReturnCode(), 0x80010001u);
    String text;
    failure.ToString(text);
    EXPECT_EQ(std::string(text.CStr()).rfind("ReturnCode 0x80010001 (origin Result, line ", 0), 0u) << text.CStr();

    const Result yes(true);
    EXPECT_EQ(yes.GetReturnCode(), 0x10001u);
    EXPECT_TRUE(yes == true);
    EXPECT_FALSE(Result(0x8005000Cu).IsSuccess());
    EXPECT_EQ(Result(0x8005000Cu).GetFacility(), 5u);
    EXPECT_TRUE(Result(0x8005000Cu) == 0x8005000Cu);
    EXPECT_TRUE(Result(false) == false);

    Result placed(0xE000000Cu, "Scheduler", 42);
    StringStream stream;
    stream << 17u << " ";
    placed.ToString(stream) << " " << 255u;
    EXPECT_STREQ(stream.CStr(), "17 ReturnCode 0xe000000c (origin Scheduler, line 42) 255");
    Result unplaced(0x10001u, nullptr, 0);
    StringStream bare;
    unplaced.ToString(bare);
    EXPECT_STREQ(bare.CStr(), "ReturnCode 0x10001");

    placed = true;
    EXPECT_TRUE(placed.IsSuccess());
    EXPECT_STREQ(placed.GetOriginFile(), "Result");
}

TEST(Result, LoggedConstructorPrintsAtItsLevel) {
    OstrelTest::Capture().Take();
    StringStream message;
    message << "decompression failed";
    const Result logged(Log::kError, 0x8005000Cu, "PacketIn", 12, message);
    EXPECT_EQ(logged.GetReturnCode(), 0x8005000Cu);
    EXPECT_EQ(logged.GetOriginLine(), 12);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(Error) decompression failed");
    const Result quiet(Log::kDebug, 0x8005000Cu, "PacketIn", 12, message);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
}

TEST(ErrorText, TextsOfEveryKindOfCode) {
    struct Case {
        uint32_t code;
        size_t size;
        const char* text; // none: the buffer keeps its content
    };
    const Case cases[] = {
        {0xE000000C, 64, "Timeout occured"},
        {0xE0000007, 64, "An access beyond the end of the collection has occured"},
        {0xE0000015, 64, "Pontrel has not been initialized"},
        {0xA0000006, 64, "The item was not found"},
        {0xE000001C, 64, "Operation denied"},
        {0xE0100000, 64, "The facade is not initialized"},
        {0xE0100001, 64, nullptr},
        {0xE0000011, 64, "Unknown error code"}, // the holes
        {0xE0000018, 64, "Unknown error code"},
        {0xE000001D, 64, "Unknown error code"}, // beyond the table
        {0xE000FFFF, 64, "Unknown error code"},
        {0xE0010000, 64, "Unknown error code"}, // a facility without a table
        {0xE0FF0003, 64, "Unknown error code"}, // beyond the four slots
        {0xE0000016, 8, "Invalid"},
        {0xE0000016, 1, ""},
        {2, 64, "No such file or directory"},
        {0x0000DEAD, 64, "Unknown error code"},
        {0x80004005, 64, "Unknown error code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " size " << std::dec << c.size);
        char buffer[80];
        std::memset(buffer, 'Z', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        GetErrorText(c.code, buffer, c.size);
        if (c.text == nullptr) {
            EXPECT_EQ(buffer[0], 'Z');
        } else {
            EXPECT_STREQ(buffer, c.text);
            EXPECT_EQ(buffer[c.size], 'Z'); // nothing written past the size
        }
    }
    char untouched = 'Z';
    GetErrorText(0xE000000C, &untouched, 0);
    EXPECT_EQ(untouched, 'Z');
}
