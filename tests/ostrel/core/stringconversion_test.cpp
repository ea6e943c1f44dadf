#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringconversion.h"
#include "ostrel/core/stringconverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Ostrel;

namespace {
std::string Bytes(const char* s) { return std::string(s); }
}

TEST(StringConversion, Utf8ToLatin1Table) {
    struct Case {
        const char* name;
        const char* source;
        uint32_t room;
        const char* expected;
        const char* logged; // the level-6 line, or none
    };
    const Case cases[] = {
        {"ascii", "abc", 16, "abc", nullptr},
        {"two-byte", "caf\xC3\xA9", 16, "caf\xE9", nullptr},
        {"three-byte stops", "\xE2\x82\xAC", 16, "", "Utf8ToLatin1: Index of bad character 0, char = 226"},
        {"stray continuation mid-text", "ab\x80z", 16, "ab", "Utf8ToLatin1: Index of bad character 2, char = 128"},
        {"cut at the end", "ab\xC3", 16, "ab", nullptr},
        {"bad second byte taken as is", "\xC3\x41", 16, "\x81", nullptr},
        {"room cuts", "abcdef", 4, "abc", nullptr},
        {"room 1", "abc", 1, "", nullptr},
    };
    EventLog::ThresholdScope notices(Log::kNotice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelTest::Capture().Take();
        char out[32];
        std::memset(out, 0x7F, sizeof out);
        Utf8ToLatin1(c.source, out, c.room);
        EXPECT_EQ(Bytes(out), Bytes(c.expected));
        const auto lines = OstrelTest::Capture().Take();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.logged);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    char untouched = 'Z';
    EXPECT_EQ(Utf8ToLatin1("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'Z');
}

TEST(StringConversion, Utf8ToUnicodeTable) {
    struct Case {
        const char* name;
        const char* source;
        uint32_t room;
        std::u16string expected;
        uint32_t read;
    };
    const Case cases[] = {
        {"euro", "\xE2\x82\xAC", 8, u"\x20AC", 1},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC", 8, u"a\xE9\x20AC", 3},
        {"empty", "", 8, u"", 0},
        {"stray bytes skipped", "a\x80\xFF" "b", 8, u"ab", 4},
        {"four-byte stops", "a\xF0\x9F\x98\x80z", 8, u"a", 1},
        {"cut two-byte", "a\xC3", 8, u"a", 1},
        {"cut three-byte", "a\xE2\x82", 8, u"a", 1},
        {"room", "abcdef", 3, u"ab", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t out[16];
        const uint32_t read = Utf8ToUnicode(c.source, out, c.room);
        EXPECT_EQ(std::u16string(out), c.expected);
        EXPECT_EQ(read, c.read);
    }
}

TEST(StringConversion, SizeQueriesStopAtTheTerminator) {
    EXPECT_EQ(GetNeededWideCharBufferSize("abc"), 4u);
    EXPECT_EQ(GetNeededWideCharBufferSize("\xE2\x82\xAC"), 2u);
    // A cut sequence at the end neither counts nor reads past the terminator (ASan).
    const char cut2[] = {'a', '\xC3', 0};
    const char cut3[] = {'a', '\xE2', '\x82', 0};
    EXPECT_EQ(GetNeededWideCharBufferSize(cut2), 2u);
    EXPECT_EQ(GetNeededWideCharBufferSize(cut3), 2u);
    EXPECT_EQ(GetLatin1ToUtf8Size("a\xE9"), 4u);
    EXPECT_EQ(GetWorstCaseUtf8Size("abc"), 7u);
    EXPECT_EQ(GetUnicodeToUtf8Size(u"a\xE9\x20AC"), 7u);
    EXPECT_EQ(GetMultiByteToWideCharSize(1, "a\xC3\xA9"), 3u);
    EXPECT_EQ(GetWideCharToMultiByteSize(1, u"\x20AC"), 4u);
    EXPECT_EQ(GetWideCharToMultiByteSize(0, u"\x20AC"), 2u);
}

TEST(StringConversion, EncodersNeverWriteAPartialSequence) {
    char out[8];
    EXPECT_EQ(Latin1ToUtf8("\xE9", out, 8), 2u);
    EXPECT_EQ(Bytes(out), "\xC3\xA9");
    EXPECT_EQ(Latin1ToUtf8("a\xE9", out, 3), 1u); // 0xE9 needs two bytes, one is left
    EXPECT_EQ(Bytes(out), "a");
    EXPECT_EQ(UnicodeToUtf8(u"\x20AC", out, 4), 3u);
    EXPECT_EQ(Bytes(out), "\xE2\x82\xAC");
    EXPECT_EQ(UnicodeToUtf8(u"a\x20AC", out, 4), 1u);
    EXPECT_EQ(UnicodeToAnsi(u"a\xE9\x20AC", out, 8), 3u);
    EXPECT_EQ(Bytes(out), "a\xE9?");

    char* made = nullptr;
    ASSERT_TRUE(Latin1ToUtf8("caf\xE9", &made));
    EXPECT_EQ(Bytes(made), "caf\xC3\xA9");
    FreeConvertedString(made);
    char16_t* wide = nullptr;
    ASSERT_TRUE(Utf8ToUnicode("\xE2\x82\xAC!", &wide));
    EXPECT_EQ(std::u16string(wide), u"\x20AC!");
    FreeConvertedString(wide);
    ASSERT_TRUE(UnicodeToUtf8(u"\xE9", &made));
    EXPECT_EQ(Bytes(made), "\xC3\xA9");
    FreeConvertedString(made);

    const char packed[] = "one\0two\0";
    char* first = nullptr;
    const char* next = CopyString(packed, &first);
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(next, "two");
    FreeConvertedString(first);
    char second[8];
    EXPECT_EQ(CopyString(next, second), packed + 8);
    EXPECT_STREQ(second, "two");
}

TEST(StringConversion, HexadecimalText) {
    const uint8_t bytes[] = {0x00, 0xAB};
    char text[8];
    EXPECT_FALSE(BytesToHex(bytes, 2, text, 4));
    ASSERT_TRUE(BytesToHex(bytes, 2, text, 5));
    EXPECT_STREQ(text, "00AB");
    char16_t wide[8];
    EXPECT_EQ(BytesToHexText(bytes, 2, wide), 4u);
    EXPECT_EQ(std::u16string(wide), u"00AB");

    uint8_t back[2] = {};
    EXPECT_FALSE(HexToBytes("00AB", back, 1));
    ASSERT_TRUE(HexToBytes("00AB", back, 2));
    EXPECT_EQ(back[0], 0x00);
    EXPECT_EQ(back[1], 0xAB);
    ASSERT_TRUE(HexToBytes("00ab", back, 2));
    EXPECT_NE(back[1], 0xAB); // lower case is not a digit to the converter
    EXPECT_EQ(HexDigitValue('F'), 15u);
    EXPECT_EQ(HexDigitValue(u'7'), 7u);

    EXPECT_TRUE(IsHexText("00AB", 4, false));
    EXPECT_FALSE(IsHexText("00ab", 4, false));
    EXPECT_TRUE(IsHexText("00ab", 4, true));
    EXPECT_FALSE(IsHexText("00A", 3, true));
    EXPECT_FALSE(IsHexText("0G", 2, true));

    uint8_t counted[3] = {9, 9, 9};
    HexToBytesCount("1F2E", counted, 3); // stops at the text's end
    EXPECT_EQ(counted[0], 0x1F);
    EXPECT_EQ(counted[1], 0x2E);
    EXPECT_EQ(counted[2], 9);
    HexToBytesCount(u"A0", counted, 1);
    EXPECT_EQ(counted[0], 0xA0);
}

TEST(StringConversion, Base64OfZeroToFiveBytes) {
    const uint8_t data[] = {'a', 'b', 'c', 'd', 'e'};
    const char* expected[] = {"", "YQ==", "YWI=", "YWJj", "YWJjZA==", "YWJjZGU="};
    for (uint32_t n = 0; n <= 5; ++n) {
        SCOPED_TRACE(n);
        uint32_t size = 0;
        ASSERT_TRUE(Base64Encode(data, n, nullptr, &size));
        EXPECT_EQ(size, (n / 3 + 1) * 4 + 1);
        char text[16];
        ASSERT_TRUE(Base64Encode(data, n, text, nullptr));
        EXPECT_STREQ(text, expected[n]);
        std::memset(text, 'Z', sizeof text);
        uint32_t room = size - 1;
        EXPECT_FALSE(Base64Encode(data, n, text, &room));
        EXPECT_EQ(text[0], 'Z');
        room = size;
        EXPECT_TRUE(Base64Encode(data, n, text, &room));
        EXPECT_STREQ(text, expected[n]);
    }
}

TEST(StringConverter, SetCutAndBackToLatin1) {
    StringConverter converter;
    converter.SetFromLatin1("abc", true);
    EXPECT_EQ(converter.GetCapacity(), 7);
    EXPECT_STREQ(converter.GetData(), "abc");
    converter.SetFromLatin1("caf\xE9", false);
    EXPECT_EQ(Bytes(converter.GetData()), "caf\xC3\xA9");

    char out[8];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(converter.ToLatin1(out, 0, true), 0u);
    EXPECT_EQ(out[0], 'Z');
    converter.ToLatin1(out, 8, true);
    EXPECT_EQ(Bytes(out), "caf\xE9");
    converter.ToLatin1(out, 3, true);
    EXPECT_EQ(Bytes(out), "ca");

    EXPECT_EQ(converter.Cut(3), 3);
    EXPECT_STREQ(converter.GetData(), "ca");
    EXPECT_EQ(converter.Cut(0), 0);
    EXPECT_STREQ(converter.GetData(), "");
    EXPECT_EQ(converter.Cut(200), 200); // beyond the buffer: nothing changes

    StringConverter sized(5);
    EXPECT_EQ(sized.GetCapacity(), 15);
    StringConverter none(0);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.Cut(0), 0);
}
