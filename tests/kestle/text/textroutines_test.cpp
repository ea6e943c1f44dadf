#include "kestle/text/casemap.h"
#include "kestle/text/fixedstring.h"
#include "kestle/text/pathroutines.h"
#include "kestle/text/textroutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CaseMap, LatinOneCapitalsAndTheirGaps) {
    using Kestle::LowerCaseMap;
    using Kestle::UpperCaseMap;
    EXPECT_EQ(LowerCaseMap['A'], 'a');
    EXPECT_EQ(LowerCaseMap['a'], 'a');
    EXPECT_EQ(LowerCaseMap[0xC9], 0xE9);
    EXPECT_EQ(UpperCaseMap[0xE9], 0xC9);
    for (unsigned c : {0xD0u, 0xD7u, 0xDEu, 0xDFu, 0x40u, 0x5Bu})
        EXPECT_EQ(LowerCaseMap[c], c) << c;
    for (unsigned c : {0xF0u, 0xF7u, 0xFEu, 0xFFu, 0x60u, 0x7Bu})
        EXPECT_EQ(UpperCaseMap[c], c) << c;
    // Every capital that folds comes back through the other map.
    for (unsigned c = 0; c < 256; ++c) {
        if (LowerCaseMap[c] != c) {
            EXPECT_EQ(UpperCaseMap[LowerCaseMap[c]], c) << c;
        }
    }
}

TEST(CaseMap, CharacterClasses) {
    using namespace Kestle;
    struct Case {
        unsigned c;
        uint8_t bits;
    } const cases[] = {
        {'0', CharClassBinary | CharClassDigit | CharClassHex | CharClassPrintable},
        {'7', CharClassDigit | CharClassHex | CharClassPrintable},
        {'f', CharClassHex | CharClassLetter | CharClassLower | CharClassPrintable},
        {'G', CharClassLetter | CharClassUpper | CharClassPrintable},
        {'\t', CharClassSpace},
        {' ', CharClassSpace | CharClassPrintable},
        {0xD0, CharClassLetter | CharClassUpper | CharClassPrintable},
        {0xD7, CharClassPrintable},
        {0xFF, CharClassLetter | CharClassLower | CharClassPrintable},
        {0x91, CharClassPrintable},
        {0x7F, 0},
        {0x9F, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CharClassTable[k.c], k.bits) << k.c;
    EXPECT_TRUE(IsPrintable('~'));
    EXPECT_FALSE(IsPrintable('\n'));
}

TEST(TextRoutines, BoundedCopiesAlwaysTerminate) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(Kestle::StrCopyN(buf, "abcdef", 4), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(Kestle::StrCopyN(buf, "abcdef", 1), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(Kestle::StrCopyN(buf, "abcdef", 2, 8), 2u);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(Kestle::StrCopyN(buf, "ab", 8), 2u);
    EXPECT_STREQ(buf, "ab");

    EXPECT_EQ(Kestle::StrCatN(buf, "cdefghij", 8), 5u);
    EXPECT_STREQ(buf, "abcdefg");
    Kestle::StrCopy(buf, "ab");
    EXPECT_EQ(Kestle::StrCatCountN(buf, "cdef", 2, 8), 2u);
    EXPECT_STREQ(buf, "abcd");

    // No room: nothing is written, not even a NUL past the capacity.
    char full[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(Kestle::StrCatN(full, "xyz", 3), 0u);
    EXPECT_EQ(Kestle::StrCopyN(full, "xyz", 0), 0u);
    EXPECT_STREQ(full, "abc");

    char16_t w[6];
    EXPECT_EQ(Kestle::WStrCopyN(w, u"hello world", 6), 5u);
    EXPECT_EQ(std::u16string(w), u"hello");
    Kestle::WStrCopyN(w, u"ab", 6);
    EXPECT_EQ(Kestle::WStrCatN(w, u"cdefg", 2, 6), 2u);
    EXPECT_EQ(std::u16string(w), u"abcd");
    EXPECT_EQ(Kestle::WStrLen(w), 4u);
}

TEST(TextRoutines, UpperCaseEightAndSixteenBit) {
    char buf[16];
    EXPECT_EQ(Kestle::StrToUpper(buf, "ab\xE9z1"), 5u);
    EXPECT_STREQ(buf, "AB\xC9Z1");
    char in[] = "x\xFFy";
    EXPECT_EQ(Kestle::StrToUpperInPlace(in), 3u);
    EXPECT_STREQ(in, "X\xFFY");

    char16_t w[] = u"az\u00E9\u00FF\u0101";
    EXPECT_EQ(Kestle::WStrToUpper(w, w), 5u);
    EXPECT_EQ(std::u16string(w), u"AZ\u00C9\u00FF\u0101");
    EXPECT_EQ(Kestle::WToUpper(u'q'), u'Q');
    EXPECT_EQ(Kestle::ToLower('\xC9'), '\xE9');
    EXPECT_EQ(Kestle::ToUpper('\xE9'), '\xC9');
}

TEST(TextRoutines, Comparisons) {
    using namespace Kestle;
    struct Case {
        const char* name;
        int (*fn)(const char*, const char*);
        const char* a;
        const char* b;
        int expected;
    } const cases[] = {
        {"plain equal", StrCompare, "abc", "abc", 0},
        {"plain less", StrCompare, "abb", "abc", -1},
        {"signed high byte", StrCompare, "abc", "abc\xE9", 1},
        {"high byte vs ascii", StrCompare, "\xE9", "a", -1},
        {"shorter", StrCompare, "ab", "abc", -1},
        {"path slash", PathCompare, "a/b", "a\\b", 0},
        {"path case kept", PathCompare, "A/b", "a\\b", -1},
        {"path nocase", PathCompareNoCase, "DATA/X", "data\\x", 0},
        {"path nocase keeps latin1", PathCompareNoCase, "\xC9", "\xE9", -1},
        {"nocase folds latin1", StrCompareNoCase, "\xC9t\xC9", "\xE9T\xE9", 0},
        {"nocase no slash fold", StrCompareNoCase, "a/b", "a\\b", -1},
        {"char plain", CharCompare, "b", "a", 1},
        {"char path", PathCharCompare, "/", "\\", 0},
        {"char path nocase", PathCharCompareNoCase, "Q", "q", 0},
        {"char nocase", CharCompareNoCase, "\xC9", "\xE9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.a, c.b), c.expected);
        EXPECT_EQ(c.fn(c.b, c.a), -c.expected);
    }
    EXPECT_EQ(StrCompareN("abcX", "abcY", 3), 0);
    EXPECT_EQ(StrCompareN("abcX", "abcY", 4), -1);
    EXPECT_EQ(PathCompareN("a/bX", "a\\bY", 3), 0);
    EXPECT_EQ(PathCompareNoCaseN("A/BX", "a\\bY", 3), 0);
    EXPECT_EQ(StrNICmp("HeLLo", "hello", 5), 0);
    EXPECT_EQ(StrNICmp("abc", "ABD", 3), -1);
    EXPECT_EQ(StrNICmp("abz", "ABD", 3), 1);
    EXPECT_EQ(StrNICmp("abz", "ABD", 2), 0);
}

TEST(TextRoutines, Searches) {
    const char* t = "a.b.c";
    EXPECT_EQ(Kestle::StrChr(t, '.'), t + 1);
    EXPECT_EQ(Kestle::StrChr(t, '\0'), t + 5);
    EXPECT_EQ(Kestle::StrChr(t, 'z'), nullptr);
    const char16_t* w = u"xyz";
    EXPECT_EQ(Kestle::WStrChr(w, u'z'), w + 2);
    EXPECT_EQ(Kestle::WStrChr(w, u'\0'), nullptr);
    EXPECT_EQ(Kestle::MemFindChar(t, 5, '.'), t + 1);
    EXPECT_EQ(Kestle::MemFindChar(t, 1, '.'), nullptr);
    EXPECT_EQ(Kestle::MemFindChar(t, 0, 'a'), nullptr);
    EXPECT_EQ(Kestle::MemFindCharReverse(t, 5, '.'), t + 3);
    EXPECT_EQ(Kestle::MemFindCharReverse(t, 3, '.'), t + 1);
    EXPECT_EQ(Kestle::MemFindCharReverse(t, 0, 'a'), nullptr);
    char r[] = "a/b/c";
    EXPECT_STREQ(Kestle::StrReplaceChar(r, '/', '\\'), "a\\b\\c");
}

// The same table drives both argument orders.
TEST(Wildcard, TableThroughBothArgumentOrders) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } const cases[] = {
        {"abc", "a*c", true},       {"abc", "a?c", true},      {"abc", "*", true},
        {"abc", "abc*", true},      {"abc", "a*b", false},     {"abc", "", false},
        {"", "*", true},            {"", "?", false},          {"", "", true},
        {"", "a*", false},          {"", "**", true},          {"a.b.txt", "*.txt", true},
        {"a.b.txt", "*.b", false},  {"abc", "ABC", false},     {"abcabd", "*abd", true},
        {"aaab", "*a*b", true},     {"aaabX", "*a*b", false},  {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ipi", false}, {"abcbcd", "a*bcd", true}, {"ab", "a??", false},
        {"abc", "*?", true},        {"xyz", "*?*?*?", true},   {"xy", "*?*?*?", false},
        {"a*c", "a*c", true},       {"game:/x/Init.bnk", "*.bnk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(System::WildcardMatch(c.text, c.pattern), c.match);
        EXPECT_EQ(Kestle::WildcardMatch(c.pattern, c.text), c.match);
    }
}

TEST(PathRoutines, SplitAndParts) {
    struct Case {
        const char* path;
        const char* name;
        const char* stem;
        const char* directory;
        const char* extension;
    } const cases[] = {
        {"game:/sounddata/pc/Init.bnk", "Init.bnk", "Init", "game:/sounddata/pc", "bnk"},
        {"dir.x/file", "file", "file", "dir.x", ""},
        {"name", "name", "name", "", ""},
        {"", "", "", "", ""},
        {"a\\b.c.d", "b.c.d", "b.c", "a", "d"},
        {"dir/", "", "", "dir", ""},
        {".hidden", ".hidden", "", "", "hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char buf[64];
        System::GetFileName(c.path, true, buf, 63);
        EXPECT_STREQ(buf, c.name);
        System::GetFileName(c.path, false, buf, 63);
        EXPECT_STREQ(buf, c.stem);
        System::GetDirectory(c.path, buf, 63);
        EXPECT_STREQ(buf, c.directory);
        System::GetExtension(c.path, buf, 63);
        EXPECT_STREQ(buf, c.extension);
    }
    char small[4];
    System::GetFileName("dir/longname.txt", true, small, 3);
    EXPECT_STREQ(small, "lon");

    const char* keep = reinterpret_cast<const char*>(1);
    const char *dot = keep, *sep = keep, *end = keep;
    System::SplitPath("", &dot, &sep, &end);
    EXPECT_EQ(dot, keep);
    EXPECT_EQ(sep, keep);
    EXPECT_EQ(end, keep);
    const char* p = "a/b";
    System::SplitPath(p, &dot, &sep, &end);
    EXPECT_EQ(dot, keep); // no dot: left as it was
    EXPECT_EQ(sep, p + 1);
    EXPECT_EQ(end, p + 3);
}

TEST(PathRoutines, RemoveSuffixAndParseHex) {
    char buf[32];
    System::RemoveSuffix("texture_dlc", "_dlc", buf, 31);
    EXPECT_STREQ(buf, "texture");
    System::RemoveSuffix("texture_dlc", "_DLC", buf, 31);
    EXPECT_STREQ(buf, "texture_dlc");
    System::RemoveSuffix("dlc", "_dlc", buf, 31);
    EXPECT_STREQ(buf, "dlc");
    System::RemoveSuffix("texture_dlc", "_dlc", buf, 3);
    EXPECT_STREQ(buf, "tex");

    struct Case {
        const char* text;
        uint32_t value;
    } const cases[] = {
        {"0x1F", 31},       {"0xzz", 0},          {"1F", 0},          {"0x123456789", 591751049},
        {"0xDeadBeef", 0xDEADBEEF}, {"0x", 0},    {"0", 0},           {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(System::ParseHex(c.text), c.value) << c.text;
    EXPECT_EQ(System::ParseHex(nullptr), 0u);
}

TEST(FixedString, AssignCutsAndTreatsNullAsEmpty) {
    const std::string seventy(70, 'n');
    Kestle::FixedString64 s;
    s.Assign(seventy.c_str());
    EXPECT_EQ(std::string(s.CStr()), std::string(63, 'n'));
    s.Assign(nullptr);
    EXPECT_STREQ(s.CStr(), "");
    Kestle::FixedString255 l(std::string(300, 'q').c_str());
    EXPECT_EQ(std::strlen(l.CStr()), 254u);
    l.Assign("");
    EXPECT_STREQ(l.CStr(), "");
}

} // namespace
