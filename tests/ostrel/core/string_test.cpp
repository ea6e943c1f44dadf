#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/string.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Ostrel::String;
using Ostrel::StringStream;

TEST(String, EmptyNoneAndCopiesKeepTheirBlocks) {
    String empty;
    ASSERT_NE(empty.CStr(), nullptr);
    EXPECT_STREQ(empty.CStr(), "");
    EXPECT_EQ(empty.GetBlockCount(), 1u);
    String none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.CStr(), nullptr);
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_TRUE(none == empty);
    EXPECT_FALSE(none < empty);
    EXPECT_FALSE(empty < none);

    String abc("abc");
    EXPECT_EQ(abc.GetBlockCount(), 4u);
    String copy(abc);
    EXPECT_NE(copy.CStr(), abc.CStr());
    EXPECT_TRUE(copy == abc);
    copy = copy.CStr(); // the same pointer: nothing happens
    EXPECT_STREQ(copy.CStr(), "abc");
    copy = none;
    EXPECT_EQ(copy.CStr(), nullptr);
}

TEST(String, SumsCompareAndSearch) {
    const String x("x");
    const String empty;
    EXPECT_STREQ((empty + x).CStr(), "x");
    EXPECT_STREQ((x + empty).CStr(), "x");
    EXPECT_STREQ(("ab" + x).CStr(), "abx");
    String sum = x + "yz";
    EXPECT_STREQ(sum.CStr(), "xyz");
    EXPECT_EQ(sum.GetBlockCount(), 4u);
    sum += "!";
    EXPECT_STREQ(sum.CStr(), "xyz!");

    // Unsigned bytes: 0xE9 sorts after 'z'.
    EXPECT_TRUE(String("z") < String("\xE9"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_FALSE(String("abc") < String("abc"));

    const String text("Hello World");
    EXPECT_EQ(text.Find("World"), 6);
    EXPECT_EQ(text.Find("world"), -1);
    EXPECT_EQ(text.FindNoCase("wORLD"), 6);
    EXPECT_EQ(text.Find(""), -1);
    EXPECT_EQ(String().Find("a"), -1);
    EXPECT_STREQ(text.Left(5).CStr(), "Hello");
    EXPECT_STREQ(text.Left(50).CStr(), "Hello World");
    String upper(text);
    upper.ToUpper();
    EXPECT_STREQ(upper.CStr(), "HELLO WORLD");
    upper.ToLower();
    EXPECT_STREQ(upper.CStr(), "hello world");
}

TEST(String, FormatCutsAt4095Characters) {
    String s;
    s.Format("%d-%s", 42, "x");
    EXPECT_STREQ(s.CStr(), "42-x");
    const std::string big(5000, 'q');
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.GetLength(), 4095u);
}

TEST(String, WideTextRoundTripsInUtf8Mode) {
    ASSERT_EQ(String::GetCodePage(), 65001u);
    const char16_t wide[] = {u'a', 0xE9, 0x20AC, 0};
    String s(wide);
    EXPECT_STREQ(s.CStr(), "a\xC3\xA9\xE2\x82\xAC");
    char16_t* back = nullptr;
    s.ToWide(&back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(back), std::u16string(wide));
    String::FreeWide(back);

    Ostrel::SetCharacterMode(0);
    String latin(wide);
    EXPECT_STREQ(latin.CStr(), "a\xE9?");
    Ostrel::SetCharacterMode(1);
}

TEST(String, TraceWritesLengthAndBytes) {
    OstrelTest::Capture().Take();
    Ostrel::TraceLog::GetInstance()->ResetFlags(Ostrel::TraceLog::TRACE_ALWAYS);
    String("ab").Trace(Ostrel::TraceLog::TRACE_INIT);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    String("ab").Trace(Ostrel::TraceLog::TRACE_ALWAYS);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "String::Trace len=2");
    EXPECT_EQ(lines[1], "String::Trace contents:0x61,0x62,");
}

TEST(StringStream, NumbersFollowTheModes) {
    struct Case {
        const char* name;
        void (*append)(StringStream&);
        const char* text;
    };
    const Case cases[] = {
        {"unsigned", [](StringStream& s) { s << 4294967295u; }, "4294967295"},
        {"signed", [](StringStream& s) { s << static_cast<int32_t>(-2147483647 - 1); }, "-2147483648"},
        {"hex prefix", [](StringStream& s) { s.HexOn() << 255u; }, "0xff"},
        {"hex no prefix", [](StringStream& s) { s.HexOn().PrefixOff() << 255u; }, "ff"},
        {"hex signed", [](StringStream& s) { s.HexOn() << static_cast<int32_t>(-1); }, "0xffffffff"},
        {"u64", [](StringStream& s) { s << static_cast<uint64_t>(18446744073709551615ull); }, "18446744073709551615"},
        {"i64", [](StringStream& s) { s << static_cast<int64_t>(-5); }, "-5"},
        {"hex i64", [](StringStream& s) { s.HexOn() << static_cast<int64_t>(-1); }, "0xffffffffffffffff"},
        {"byte", [](StringStream& s) { s << static_cast<uint8_t>(200); }, "200"},
        {"pointer", [](StringStream& s) { s << reinterpret_cast<const void*>(0x1234abcd5678ull); }, "0x1234abcd5678"},
        {"pointer no prefix", [](StringStream& s) { s.PrefixOff() << reinterpret_cast<const void*>(0xbeefull); }, "beef"},
        {"double", [](StringStream& s) { s << 1.5; }, "1.500000"},
        {"float", [](StringStream& s) { s << 0.25f; }, "0.250000"},
        {"bool words", [](StringStream& s) { s << true << false; }, "truefalse"},
        {"bool numbers", [](StringStream& s) { s.WordsOff() << true << false; }, "10"},
        {"time", [](StringStream& s) { s << Ostrel::Time(1234567890123ull); }, "1234567890123"},
        {"null text", [](StringStream& s) { s << static_cast<const char*>(nullptr); }, "(null)"},
        {"string and newline", [](StringStream& s) { s << String("a"); s.NewLine(); }, "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringStream s;
        c.append(s);
        EXPECT_STREQ(s.CStr(), c.text);
        EXPECT_EQ(s.GetLength(), std::strlen(c.text));
    }
}

TEST(StringStream, GrowsByHalfAndResets) {
    StringStream s;
    EXPECT_EQ(s.GetCapacity(), 256u);
    const std::string text(300, 'x');
    s << text.c_str();
    EXPECT_EQ(s.GetCapacity(), 384u);
    EXPECT_EQ(std::string(s.CStr()), text);
    s << text.c_str(); // 601 bytes needed: 384 -> 576 -> 864
    EXPECT_EQ(s.GetCapacity(), 864u);
    StringStream other;
    other << "[" << s << "]";
    EXPECT_EQ(other.GetLength(), 602u);
    s.Reset();
    EXPECT_EQ(s.GetCapacity(), 256u);
    EXPECT_STREQ(s.CStr(), "");
    // A number right at the end of the inline buffer needs its 32 bytes of room.
    const std::string fill(230, 'y');
    s << fill.c_str() << 12345u;
    EXPECT_EQ(s.GetCapacity(), 384u);
    EXPECT_EQ(std::string(s.CStr()), fill + "12345");
}
