#include "vesk/text/playerstring.h"

#include "vesk/support/hostmemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Vesk;

int Sign(int32_t v) { return (v > 0) - (v < 0); }

TEST(PlayerString, Memory) {
    uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    MemZeroWords(bytes, 7);
    const uint8_t cleared[7] = {0, 0, 0, 0, 5, 6, 7};
    EXPECT_EQ(std::memcmp(bytes, cleared, 7), 0) << "only whole words";
    EXPECT_EQ(MemFill(bytes, 9, 0), bytes);
    EXPECT_EQ(bytes[0], 0);
    MemFill(bytes, 9, 2);
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(MemCompare("abc", "abd", 0), 0);
    EXPECT_EQ(MemCompare("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(MemCompare("\xF0", "\x01", 1), 0xF0 - 1) << "unsigned bytes";
    char overlap[] = "abcdefgh";
    MemCopy(overlap, overlap + 2, 6);
    EXPECT_STREQ(overlap, "cdefghgh");
    char spread[] = "ab......";
    MemCopy(spread + 2, spread, 6);
    EXPECT_STREQ(spread, "abababab") << "a forward copy into its own tail repeats";
}

TEST(PlayerString, CopyAppendLength) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    StrCopyN(buffer, "ab", 5);
    const char want[8] = {'a', 'b', 0, 0, 0, 'x', 'x', 'x'};
    EXPECT_EQ(std::memcmp(buffer, want, 8), 0);
    std::memset(buffer, 'x', sizeof buffer);
    StrCopyN(buffer, "abcdef", 3);
    EXPECT_EQ(buffer[2], 'c');
    EXPECT_EQ(buffer[3], 'x') << "no terminator when src fills n";
    StrCopyN(buffer, nullptr, 5);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'b');
    EXPECT_EQ(StrCopy(nullptr, "a"), nullptr);
    EXPECT_STREQ(StrCopy(buffer, nullptr), "");
    EXPECT_STREQ(StrAppend(StrCopy(buffer, "ab"), "cd"), "abcd");
    EXPECT_STREQ(StrAppend(buffer, nullptr), "abcd");
    EXPECT_EQ(StrLen(nullptr), 0u);
    EXPECT_EQ(StrLen(buffer), 4u);
}

TEST(PlayerString, Find) {
    const char* text = "hello world";
    EXPECT_EQ(StrFind(text, text), text);
    EXPECT_EQ(StrFind(text, "world"), text + 6) << "at the very end";
    EXPECT_EQ(StrFind(text, ""), text);
    EXPECT_EQ(StrFind(text, nullptr), text);
    EXPECT_EQ(StrFind(nullptr, "a"), nullptr);
    EXPECT_EQ(StrFind(text, "o"), text + 4);
    EXPECT_EQ(StrFind("ab", "abc"), nullptr);
    EXPECT_EQ(StrFind(text, "wordl"), nullptr);
    EXPECT_EQ(StrFindChar(text, 0), nullptr);
    EXPECT_EQ(StrFindChar(nullptr, 'a'), nullptr);
}

TEST(PlayerString, Compare) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int compare;
        int noCase;
        int compareN;
        int compareNNoCase;
    };
    const Case cases[] = {
        {nullptr, "", 3, 0, 0, 0, 0},
        {"", nullptr, 3, 0, 0, 0, 0},
        {nullptr, nullptr, 3, 0, 0, 0, 0},
        {nullptr, "a", 3, 1, -1, 1, 1},
        {"a", nullptr, 3, -1, 1, -1, -1},
        {"abc", "abc", 3, 0, 0, 0, 0},
        {"abc", "ABC", 3, 1, 0, 1, 0},
        {"abc", "abd", 2, -1, -1, 0, 0},
        {"ab", "abc", 5, -1, -1, -1, -1},
        {"x", "x", 0, 0, 0, 1, 1},
        {"\xE9", "a", 3, 1, 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.a ? c.a : "(none)") << " vs " << (c.b ? c.b : "(none)"));
        EXPECT_EQ(Sign(StrCompare(c.a, c.b)), c.compare);
        EXPECT_EQ(Sign(StrCompareNoCase(c.a, c.b)), c.noCase);
        EXPECT_EQ(Sign(StrCompareN(c.a, c.b, c.n)), c.compareN);
        EXPECT_EQ(Sign(StrCompareNNoCase(c.a, c.b, c.n)), c.compareNNoCase);
    }
    EXPECT_EQ(StrCompare("b", nullptr), -'b');
    EXPECT_EQ(StrCompareNoCase("[", "a"), '[' - 'a') << "only A-Z fold";
}

TEST(PlayerString, AllocationRefusesOverflowingSizes) {
    VeskTest::LibraryScope library;
    EXPECT_EQ(PlayerAlloc(nullptr, SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(PlayerAlloc(nullptr, 0x40000000, 4), nullptr) << "beyond 32 bits";
    void* block = PlayerAlloc(nullptr, 10, 4);
    ASSERT_NE(block, nullptr);
    PlayerFree(block);
}

} // namespace
