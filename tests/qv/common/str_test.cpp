#include "qv/common/base64.h"
#include "qv/common/str.h"
#include "qv/common/staticstring.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qv::common;

namespace {

std::u16string U(const Str16& s)
{
    return std::u16string(s.GetBuffer());
}

} // namespace

TEST(Str, EmptySharesStaticTextAndCapacityZero)
{
    Str8 a, b("");
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    a.Clear();  // writes nothing into the shared text
    EXPECT_TRUE(a.IsEmpty());
    Str16 w(u"");
    EXPECT_EQ(w.Capacity(), 0);
    EXPECT_EQ(w.Length(), 0);
}

TEST(Str, CapacityIsExactFit)
{
    struct Case {
        const char* name;
        void (*run)(Str8&);
        const char* text;
        int capacity;
    } cases[] = {
        {"assign", [](Str8& s) { s.Assign("abcdef"); }, "abcdef", 7},
        {"append one char grows by one", [](Str8& s) { s.Assign("abc"); s.Append('d'); }, "abcd", 5},
        {"reserve 2 cuts", [](Str8& s) { s.Assign("abcdef"); s.Reserve(2); }, "ab", 7},
        {"reserve grows", [](Str8& s) { s.Assign("ab"); s.Reserve(10); }, "ab", 11},
        {"shorter assign keeps block", [](Str8& s) { s.Assign("abcdef"); s.Assign("x"); }, "x", 7},
        {"reserve discard zero-fills", [](Str8& s) { s.Assign("abc"); s.ReserveDiscard(2); }, "", 4},
        {"reserve discard regrows", [](Str8& s) { s.Assign("abc"); s.ReserveDiscard(8); }, "", 9},
        {"set length", [](Str8& s) { s.Assign("abcdef"); s.SetLength(3); }, "abc", 7},
        {"assign bytes", [](Str8& s) { s.AssignBytes("xyz", 2); }, "xy", 3},
        {"assign no bytes gives one-char block", [](Str8& s) { s.AssignBytes(nullptr, 0); }, "", 1},
        {"replace rebuilds exactly", [](Str8& s) { s.Assign("aaa"); s.Replace("aa", "b"); }, "ba", 3},
        {"format grows to the measure", [](Str8& s) { s.Format("%d-%s", 42, "x"); }, "42-x", 5},
        {"format grouped grows", [](Str8& s) { s.FormatGrouped(-1234567, '.'); }, "-1.234.567", 11},
        {"format grouped zero", [](Str8& s) { s.FormatGrouped(0, ','); }, "0", 2},
        {"insert", [](Str8& s) { s.Assign("ace"); s.Insert(1, "b"); }, "abce", 5},
        {"insert past end appends", [](Str8& s) { s.Assign("ab"); s.Insert(5, "c"); }, "abc", 4},
        {"remove", [](Str8& s) { s.Assign("abcdef"); s.Remove(1, 2); }, "adef", 7},
        {"remove clamps", [](Str8& s) { s.Assign("abcdef"); s.Remove(4, 99); }, "abcd", 7},
        {"remove negative start does nothing", [](Str8& s) { s.Assign("abc"); s.Remove(-1, 1); }, "abc", 4},
        {"self append", [](Str8& s) { s.Assign("ab"); s.Append(s.GetBuffer()); }, "abab", 5},
        {"assign from own tail", [](Str8& s) { s.Assign("abcdef"); s.Assign(s.GetBuffer() + 2); }, "cdef", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Str8 s;
        c.run(s);
        EXPECT_STREQ(s.GetBuffer(), c.text);
        EXPECT_EQ(s.Capacity(), c.capacity);
    }
}

TEST(Str, WideCapacityIsExactFit)
{
    struct Case {
        const char* name;
        void (*run)(Str16&);
        const char16_t* text;
        int capacity;
    } cases[] = {
        {"assign", [](Str16& s) { s.Assign(u"abc\u4E00"); }, u"abc\u4E00", 5},
        {"assign 8-bit widens", [](Str16& s) { s.Assign("a\xE9"); }, u"a\u00E9", 3},
        {"append", [](Str16& s) { s.Assign(u"ab"); s.Append(u"cd"); }, u"abcd", 5},
        {"reserve cuts", [](Str16& s) { s.Assign(u"abcdef"); s.Reserve(2); }, u"ab", 7},
        {"replace", [](Str16& s) { s.Assign(u"xaax"); s.Replace(u"aa", u"bbb"); }, u"xbbbx", 6},
        {"remove", [](Str16& s) { s.Assign(u"abcdef"); s.Remove(0, 2); }, u"cdef", 7},
        {"upper doubles the room", [](Str16& s) { s.Assign(u"abc"); s.MakeUpper(); }, u"ABC", 6},
        {"assign bytes", [](Str16& s) { s.AssignBytes(u"xyz", 4); }, u"xy", 3},
        {"trim", [](Str16& s) { s.Assign(u"  a\u00A0 "); s.TrimLeft(); s.TrimRight(); }, u"a\u00A0", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Str16 s;
        c.run(s);
        EXPECT_EQ(U(s), std::u16string(c.text));
        EXPECT_EQ(s.Capacity(), c.capacity);
    }
}

TEST(Str, AppendOneCharAtATimeReallocatesEachTime)
{
    Str8 s;
    for (int i = 1; i <= 5; ++i) {
        s.Append('x');
        EXPECT_EQ(s.Capacity(), i + 1);
    }
}

TEST(Str, WidthConversionsAreUnsigned)
{
    Str8 narrow(u"A\u4E00\u00E9");
    EXPECT_STREQ(narrow.GetBuffer(), "A \xE9");
    Str16 wide("\xE9");
    EXPECT_EQ(wide.GetBuffer()[0], u'\u00E9');
    Str8 one;
    one.Assign(u'\u4E00');
    EXPECT_STREQ(one.GetBuffer(), " ");
}

TEST(Str, SearchAndCompare)
{
    Str8 s("Hello World");
    EXPECT_EQ(s.Find("o", 0), 4);
    EXPECT_EQ(s.Find("o", 5), 7);
    EXPECT_EQ(s.Find("zz", 0), -1);
    EXPECT_EQ(s.Find("o", 99), -1);
    EXPECT_EQ(s.FindChar('o', -5), 4);
    EXPECT_EQ(s.FindChar('o', 12), -1);
    EXPECT_EQ(s.ReverseFindChar('o'), 7);
    EXPECT_TRUE(s.StartsWith("Hell"));
    EXPECT_TRUE(s.StartsWithNoCase("hELL"));
    EXPECT_TRUE(s.EndsWithNoCase("WORLD"));
    EXPECT_FALSE(s.EndsWith("Hello World!"));
    EXPECT_EQ(s.CompareNoCase("hello world"), 0);
    EXPECT_EQ(Str8("a").Compare(Str8("b")), -1);
    EXPECT_EQ(Str8("\xE9").Compare(Str8("a")), 1);  // bytes compare unsigned
    Str8 r("a.b.c");
    EXPECT_EQ(r.ReplaceChar('.', '/'), 2);
    EXPECT_STREQ(r.GetBuffer(), "a/b/c");
    EXPECT_EQ(r.Replace("", "x"), 0);
}

TEST(Str, Substrings)
{
    Str8 s("abcdef");
    EXPECT_STREQ(s.Mid(2, 2).GetBuffer(), "cd");
    EXPECT_STREQ(s.Mid(2).GetBuffer(), "cdef");
    EXPECT_STREQ(s.Mid(4, 99).GetBuffer(), "ef");
    EXPECT_STREQ(s.Mid(6, 1).GetBuffer(), "");
    EXPECT_STREQ(s.Left(2).GetBuffer(), "ab");
    EXPECT_STREQ(s.Right(2).GetBuffer(), "ef");
    EXPECT_STREQ(s.Right(-1).GetBuffer(), "abcdef");
    EXPECT_STREQ(s.Left(99).GetBuffer(), "abcdef");
}

TEST(StrDeathTest, InvariantViolations)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Str8 s("abc");
    EXPECT_DEATH(s.Mid(-1, 2), "invariant");
    EXPECT_DEATH(s.At(-1), "invariant");
    EXPECT_DEATH(s.At(4), "invariant");
    EXPECT_EQ(s.At(3), 0);  // inside the capacity
}

TEST(Str, TrimAndCase)
{
    Str8 s("\xE9 x \t");
    s.TrimRight();
    EXPECT_STREQ(s.GetBuffer(), "\xE9 x");
    s.TrimLeft();  // 0xE9 is a letter, not a blank
    EXPECT_STREQ(s.GetBuffer(), "\xE9 x");
    Str8 t(" \n abc");
    t.TrimLeft();
    EXPECT_STREQ(t.GetBuffer(), "abc");
    t.MakeUpper();
    EXPECT_STREQ(t.GetBuffer(), "ABC");

    Str16 w(u"abc\u00e9\u03b1\u0436\xD800z");
    w.MakeUpper();
    EXPECT_EQ(U(w), std::u16string(u"ABC\u00c9\u0391\u0416\xD800Z"));
    EXPECT_GE(w.Capacity(), 2 * w.Length());
    w.MakeLower();
    EXPECT_EQ(U(w), std::u16string(u"abc\u00e9\u03b1\u0436\xD800z"));
    Str16 chinese(u"\u4E00");
    chinese.MakeUpper();
    EXPECT_EQ(chinese.GetBuffer()[0], u'\u4E00');
}

TEST(Str, Numbers)
{
    EXPECT_EQ(Str8("  -42abc").ToInt(), -42);
    EXPECT_EQ(Str8("abc").ToInt(), 0);
    EXPECT_FLOAT_EQ(Str8("1.5").ToFloat(), 1.5f);
    EXPECT_EQ(Str16(u"123").ToInt(), 123);
    EXPECT_FLOAT_EQ(Str16(u"-2.25").ToFloat(), -2.25f);
    Str16 f;
    f.Format("%d:%s", 7, "\xE9");
    EXPECT_EQ(U(f), std::u16string(u"7:\u00e9"));
    Str16 g;
    g.FormatGrouped(9876543210LL, u' ');
    EXPECT_EQ(U(g), std::u16string(u"9 876 543 210"));
    Str8 m;
    m.FormatGrouped(INT64_MIN, ',');
    EXPECT_STREQ(m.GetBuffer(), "-9,223,372,036,854,775,808");
}

TEST(TextUtilities, Tables)
{
    struct Commas {
        int value;
        const char* text;
    } commas[] = {{-123456, "-123,456"}, {1234, "1,234"}, {999, "999"}, {0, "0"}, {-1, "-1"},
                  {INT32_MIN, "-2,147,483,648"}, {1000000, "1,000,000"}};
    for (const Commas& c : commas) {
        SCOPED_TRACE(c.value);
        char buffer[32];
        FormatWithCommas(buffer, sizeof buffer, c.value);
        EXPECT_STREQ(buffer, c.text);
    }
    char small[4];
    FormatWithCommas(small, sizeof small, 123456);
    EXPECT_STREQ(small, "123");  // cut, never past the buffer

    struct Wild {
        const char* text;
        const char* pattern;
        bool match;
    } wild[] = {{"Hello", "h?L*", true}, {"", "*", true}, {"", "*a", false}, {"abc", "a*c", true},
                {"abc", "a*b", false}, {"abcbc", "*bc", true}, {"ab", "???", false}, {"x", "", false}};
    for (const Wild& w : wild) {
        SCOPED_TRACE(std::string(w.text) + " ~ " + w.pattern);
        EXPECT_EQ(WildcardMatch(w.text, w.pattern), w.match);
    }

    struct Float {
        double value;
        bool trim;
        const char* text;
    } floats[] = {{1.5, true, "1.5"}, {2.0, true, "2.0"}, {2.0, false, "2.000000"}, {100.0, true, "100.0"},
                  {0.125, true, "0.125"}, {1e300, true, nullptr}};
    for (const Float& f : floats) {
        SCOPED_TRACE(f.value);
        char buffer[kFormatFloatSize];
        FormatFloat(buffer, f.value, f.trim);
        if (f.text)
            EXPECT_STREQ(buffer, f.text);
        else
            EXPECT_EQ(strlen(buffer), 63u);  // cut to the buffer
    }

    EXPECT_STREQ(FindNoCase("Hello World", "WORLD"), "World");
    EXPECT_EQ(FindNoCase("Hello", "xyz"), nullptr);
    const char* text = "abc";
    EXPECT_EQ(FindNoCase(text, ""), text);
    EXPECT_TRUE(EndsWithTextNoCase("file.DMP", ".dmp"));
    EXPECT_FALSE(EndsWithText("file", ""));
    EXPECT_FALSE(EndsWithText(nullptr, "x"));
    EXPECT_TRUE(ContainsChar(u"abc", u'b'));
    EXPECT_EQ(TextLength8(nullptr), 0);
    EXPECT_EQ(TextLength16(u"abc"), 3);

    const char* cursor = ",,ab,,cd";
    Str8 token;
    NextToken(token, cursor, ",");
    EXPECT_STREQ(token.GetBuffer(), "ab");
    EXPECT_STREQ(cursor, ",,cd");
    NextToken(token, cursor, ",");
    EXPECT_STREQ(token.GetBuffer(), "cd");
    EXPECT_STREQ(cursor, "");
    NextToken(token, cursor, ",");
    EXPECT_STREQ(token.GetBuffer(), "");
}

TEST(TextUtilities, Checksums)
{
    EXPECT_EQ(TextChecksum8(""), 1u);
    EXPECT_EQ(TextChecksum16(u""), 1u);
    // "Wikipedia" has the well-known Adler-32 0x11E60398.
    EXPECT_EQ(TextChecksum8("Wikipedia"), 0x11E60398u);
    // Each 16-bit character counts its low byte, then its high byte.
    EXPECT_EQ(TextChecksum16(u"\u0141"), (((1u + 0x41) + (1u + 0x41 + 1)) << 16) | (1u + 0x41 + 1));

    using Adler = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!zlib)
        GTEST_SKIP() << "zlib not loadable for the differential check";
    Adler adler32 = reinterpret_cast<Adler>(dlsym(zlib, "adler32"));
    ASSERT_NE(adler32, nullptr);
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        size_t length = random() % 5552;
        std::string text(length, ' ');
        for (char& c : text)
            c = static_cast<char>(1 + random() % 255);
        SCOPED_TRACE(length);
        unsigned long expected = adler32(adler32(0, nullptr, 0),
                                         reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned>(length));
        EXPECT_EQ(TextChecksum8(text.c_str()), expected);
    }
    dlclose(zlib);
}

TEST(Base64, KnownVectorsAndRejection)
{
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        Str8 out, back;
        EXPECT_TRUE(Base64Encode(out, Str8(c.plain)));
        EXPECT_STREQ(out.GetBuffer(), c.encoded);
        EXPECT_TRUE(Base64Decode(back, out));
        EXPECT_STREQ(back.GetBuffer(), c.plain);
    }
    for (const char* bad : {"Zm9v!", "Zg=a", "Z", "Zm9vY", "Zm 9v"}) {
        SCOPED_TRACE(bad);
        Str8 out("old");
        EXPECT_FALSE(Base64Decode(out, Str8(bad)));
        EXPECT_TRUE(out.IsEmpty());
    }
    char tiny[3];
    EXPECT_EQ(Base64Encode("abc", 3, tiny, sizeof tiny), 0);
    unsigned char two[2];
    EXPECT_EQ(Base64Decode(4, "Zm9v", two, sizeof two), 0);
}

TEST(Base64, MatchesOpenSslOnRandomBuffers)
{
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!crypto)
        GTEST_SKIP() << "libcrypto not loadable for the differential check";
    using Block = int (*)(unsigned char*, const unsigned char*, int);
    Block encode = reinterpret_cast<Block>(dlsym(crypto, "EVP_EncodeBlock"));
    Block decode = reinterpret_cast<Block>(dlsym(crypto, "EVP_DecodeBlock"));
    ASSERT_TRUE(encode && decode);
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        int length = static_cast<int>(random() % 1001);
        std::vector<unsigned char> data(static_cast<size_t>(length));
        for (unsigned char& b : data)
            b = static_cast<unsigned char>(random());
        SCOPED_TRACE(length);
        std::vector<char> ours(static_cast<size_t>(Base64EncodedLength(length)) + 1);
        int n = Base64Encode(data.data(), length, ours.data(), static_cast<int>(ours.size()));
        std::vector<unsigned char> theirs(static_cast<size_t>(Base64EncodedLength(length)) + 1);
        int m = encode(theirs.data(), data.data(), length);
        ASSERT_EQ(n, m);
        EXPECT_EQ(0, memcmp(ours.data(), theirs.data(), static_cast<size_t>(n)));
        if (length == 0)
            continue;
        std::vector<unsigned char> decoded(static_cast<size_t>(length) + 3);
        int d = Base64Decode(n, ours.data(), decoded.data(), static_cast<int>(decoded.size()));
        std::vector<unsigned char> reference(static_cast<size_t>(n));
        int r = decode(reference.data(), theirs.data(), m);
        int padding = (n > 0 && ours[static_cast<size_t>(n) - 1] == '=') + (n > 1 && ours[static_cast<size_t>(n) - 2] == '=');
        ASSERT_EQ(d, r - padding);
        EXPECT_EQ(0, memcmp(decoded.data(), reference.data(), static_cast<size_t>(d)));
        EXPECT_EQ(0, memcmp(decoded.data(), data.data(), static_cast<size_t>(d)));
    }
    dlclose(crypto);
}

TEST(Str, PartNamesAndCapacities)
{
    struct Case {
        const char* name;
        void (*run)(Str8&);
        const char* text;
        int capacity;
    } cases[] = {
        {"resize cuts", [](Str8& s) { s.Assign("abcdef"); s.Resize(3); }, "abc", 7},
        {"resize grows exactly", [](Str8& s) { s.Assign("abc"); s.Resize(10); }, "abc", 11},
        {"bounded assign grows to n + 1", [](Str8& s) { s.Assign("abcdef", 3); }, "abc", 4},
        {"bounded assign stops at the terminator", [](Str8& s) { s.Assign("ab", 10); }, "ab", 11},
        {"bounded assign of nothing gives a one-char block", [](Str8& s) { s.Assign(static_cast<const char*>(nullptr), 4); }, "", 1},
        {"bounded assign inside capacity", [](Str8& s) { s.Assign("abcdefgh"); s.Assign("xyz", 2); }, "xy", 9},
        {"bounded append", [](Str8& s) { s.Assign("ab"); s.Append("cdef", 2); }, "abcd", 5},
        {"bounded append within room", [](Str8& s) { s.Assign("abcdefgh"); s.Assign("ab"); s.Append("cdef", 2); }, "abcd", 9},
        {"append char", [](Str8& s) { s.Assign("ab"); s.AppendChar('c'); }, "abc", 4},
        {"format measures exactly", [](Str8& s) { s.Format("%d-%s", 7, "x"); }, "7-x", 4},
        {"delete", [](Str8& s) { s.Assign("abcdef"); s.Delete(1, 2); }, "adef", 7},
        {"delete past end", [](Str8& s) { s.Assign("abc"); s.Delete(3, 1); }, "abc", 4},
        {"replace", [](Str8& s) { s.Assign("ababa"); EXPECT_EQ(s.Replace("ab", "x"), 2); }, "xxa", 4},
        {"replace line feeds", [](Str8& s) { s.Assign("a\nb\n"); EXPECT_EQ(s.Replace("\n", "\r\n"), 2); }, "a\r\nb\r\n", 7},
        {"to upper", [](Str8& s) { s.Assign("ab\xE9"); s.ToUpper(); }, "AB\xE9", 4},
        {"to lower", [](Str8& s) { s.Assign("AB"); s.ToLower(); }, "ab", 3},
        {"trims keep 0xE9", [](Str8& s) { s.Assign("\t  \xE9x\xE9 \r\n"); s.TrimLeft(); s.TrimRight(); }, "\xE9x\xE9", 10},
        {"empty assign keeps the block", [](Str8& s) { s.Assign("abc"); s.Assign(""); }, "", 4},
        {"self assign", [](Str8& s) { s.Assign("abc"); s.Assign(s.GetBuffer()); }, "abc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Str8 s;
        c.run(s);
        EXPECT_STREQ(s.GetBuffer(), c.text);
        EXPECT_EQ(s.Capacity(), c.capacity);
    }

    Str8 abcdef("abcdef");
    EXPECT_STREQ(abcdef.Mid(2, -1).GetBuffer(), "cdef");
    EXPECT_STREQ(abcdef.Mid(6).GetBuffer(), "");
    EXPECT_EQ(abcdef.Mid(2, 2).Capacity(), 3);
    EXPECT_STREQ(abcdef.Left(10).GetBuffer(), "abcdef");
    EXPECT_STREQ(abcdef.Right(2).GetBuffer(), "ef");
    EXPECT_STREQ((abcdef + "gh").GetBuffer(), "abcdefgh");
    EXPECT_STREQ((Str8("x") + Str8("y")).GetBuffer(), "xy");
    Str8 abc("abc");
    EXPECT_EQ(abc.FindChar('c', -5), 2);
    EXPECT_EQ(abc.FindChar('a', 4), -1);
    EXPECT_EQ(abc.Find("c", 4), -1);  // a start past the end never reads beyond the text
    EXPECT_EQ(abc.Find("", 3), 3);
    EXPECT_EQ(abc.Compare("abd"), -1);
    EXPECT_EQ(abc.Compare(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(Str8().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(abc[0], 'a');

    Str16 wide("\xE9");
    EXPECT_EQ(wide.GetBuffer()[0], u'\u00E9');
    EXPECT_STREQ(Str8(wide.GetBuffer()).GetBuffer(), "\xE9");
    EXPECT_STREQ(Str8(u"\u4E2D").GetBuffer(), " ");
    Str16 w16(u"ab");
    w16.AppendChar(u'\u4E2D');
    w16.Append(u"cdef", 1);
    EXPECT_EQ(U(w16), std::u16string(u"ab\u4E2Dc"));
    w16.ToUpper();
    EXPECT_EQ(U(w16), std::u16string(u"AB\u4E2DC"));
}

// Replace, Find, Mid and Delete against std::string on random texts over a small alphabet.
TEST(Str, DifferentialAgainstStdString)
{
    std::mt19937 random(99);
    auto text = [&](int maxLength) {
        std::string s;
        int n = static_cast<int>(random() % (maxLength + 1));
        for (int i = 0; i < n; ++i)
            s.push_back("ab\xE9\n"[random() % 4]);
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string model = text(24);
        Str8 s(model.c_str());
        std::string old = text(3), replacement = text(3);
        int start = static_cast<int>(random() % 30) - 2;
        int count = static_cast<int>(random() % 30) - 2;
        SCOPED_TRACE(round);
        switch (round % 4) {
        case 0: {
            if (old.empty())
                break;
            int replaced = 0;
            std::string expected;
            size_t from = 0;
            for (size_t at = model.find(old); at != std::string::npos; at = model.find(old, at + old.size())) {
                expected += model.substr(from, at - from) + replacement;
                from = at + old.size();
                ++replaced;
            }
            expected += model.substr(from);
            EXPECT_EQ(s.Replace(old.c_str(), replacement.c_str()), replaced);
            EXPECT_EQ(std::string(s.GetBuffer()), expected);
            break;
        }
        case 1: {
            int expected = -1;
            if (start >= 0 && start <= static_cast<int>(model.size())) {
                size_t at = model.find(old, static_cast<size_t>(start));
                expected = at == std::string::npos ? -1 : static_cast<int>(at);
            }
            EXPECT_EQ(s.Find(old.c_str(), start), expected);
            break;
        }
        case 2: {
            if (start < 0)
                start = 0;
            std::string expected;
            if (start < static_cast<int>(model.size()) && count != 0)
                expected = model.substr(static_cast<size_t>(start), count < 0 ? std::string::npos : static_cast<size_t>(count));
            EXPECT_EQ(std::string(s.Mid(start, count).GetBuffer()), expected);
            break;
        }
        case 3: {
            int capacity = s.Capacity();
            s.Delete(start, count);
            if (start >= 0 && start < static_cast<int>(model.size()) && count > 0)
                model.erase(static_cast<size_t>(start), static_cast<size_t>(count));
            EXPECT_EQ(std::string(s.GetBuffer()), model);
            EXPECT_EQ(s.Capacity(), capacity);
            break;
        }
        }
    }
}

TEST(StaticString, CapacityRules)
{
    StaticString<4> s;
    s.Assign("abc");
    EXPECT_STREQ(s.GetBuffer(), "abc");
    s.AssignCut("abcdef");
    EXPECT_STREQ(s.GetBuffer(), "abc");
    s.Clear();
    s.AppendCut("ab");
    s.AppendCut("cd");
    EXPECT_STREQ(s.GetBuffer(), "abc");
    s.FormatCut("%d", 123456);
    EXPECT_STREQ(s.GetBuffer(), "123");
    s.Assign("a");
    s.AppendFormatCut("%s", "xyz");
    EXPECT_STREQ(s.GetBuffer(), "axy");
    s.Assign("aa");
    EXPECT_EQ(s.Replace("a", "b"), 2);
    EXPECT_STREQ(s.GetBuffer(), "bb");
    s.Assign(u"\u00E9\u4E2D");
    EXPECT_STREQ(s.GetBuffer(), "\xE9 ");

    StaticLocString<64> loc;
    std::u16string fits(63, u'x');
    loc.Assign(fits.c_str());
    EXPECT_EQ(loc.Length(), 63);
    loc.Format("%d-%s", 7, "\xE9");
    EXPECT_EQ(std::u16string(loc.GetBuffer()), u"7-\u00E9");
    loc.Assign("");
    EXPECT_TRUE(loc.IsEmpty());
    loc.Assign(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(loc.IsEmpty());
    StaticLocString<64> copy(loc);
    EXPECT_TRUE(copy == loc);
}

TEST(StaticStringDeathTest, NOrMoreCharactersAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::u16string tooLong(64, u'x');
    StaticLocString<64> loc;
    EXPECT_DEATH(loc.Assign(tooLong.c_str()), "invariant");
    StaticString<4> s;
    EXPECT_DEATH(s.Assign("abcd"), "invariant");
    s.Assign("abc");
    EXPECT_DEATH(s.Append("d"), "invariant");
    EXPECT_DEATH(s.Format("%d", 1234), "invariant");
    EXPECT_DEATH(s.SetLength(4), "invariant");
    EXPECT_DEATH(s.Replace("a", "xx"), "invariant");
}
