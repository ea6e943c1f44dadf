#include "vesk/support/scriptharness.h"

#include "vesk/core/playercontext.h"
#include "vesk/text/bytestring.h"
#include "vesk/text/scriptstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

std::string Utf8Of(StringRef& s) {
    if (s.rep == nullptr)
        return "<none>";
    const char* t = s.rep->Text();
    return t != nullptr ? t : "<none>";
}

TEST(ScriptStrings, CompareConcatAndCharCodes) {
    ScriptCore s;
    StringRef abc = StringRef::FromText(&s.core, "abc", 8);
    StringRef abd = StringRef::FromText(&s.core, "abd", 8);
    StringRef empty = StringRef::FromText(&s.core, "", 8);
    StringRef a = StringRef::FromText(&s.core, "a", 8);
    EXPECT_LT(abc.Compare(abd), 0);
    EXPECT_GT(empty.Compare(a), 0); // the empty string orders after every other one
    EXPECT_EQ(empty.Compare(StringRef::FromText(&s.core, "", 8)), 0);
    // SWF 5 text against SWF 6 text with non-ASCII characters: 1 even when equal.
    StringRef legacy = StringRef::FromText(&s.core, "caf\xE9", 5);
    StringRef modern = StringRef::FromText(&s.core, "caf\xC3\xA9", 6);
    EXPECT_EQ(legacy.Compare(modern), 1);
    StringRef legacyAscii = StringRef::FromText(&s.core, "abc", 5);
    EXPECT_EQ(legacyAscii.Compare(abc), 0);
    // Character codes by version.
    EXPECT_EQ(modern.rep->CharCodeAt(3), 0xE9);
    EXPECT_TRUE(std::isnan(modern.rep->CharCodeAt(4)));
    EXPECT_EQ(legacy.rep->CharCodeAt(9), 0);
    EXPECT_TRUE(std::isnan(legacy.rep->CharCodeAt(-1)));
    // A legacy bytes string joined with a wide string becomes wide.
    StringRef joined = StringRef::Concat(legacy, modern);
    EXPECT_EQ(joined.rep->bytes, nullptr);
    EXPECT_NE(joined.rep->wide, nullptr);
    EXPECT_EQ(joined.CharCount(), 8);
    StringRef legacyOne = StringRef::FromText(&s.core, "caf\xE9", 5);
    StringRef legacyTwo = StringRef::FromText(&s.core, "abc", 5);
    StringRef bytesJoined = StringRef::Concat(legacyOne, legacyTwo);
    EXPECT_STREQ(bytesJoined.rep->bytes, "caf\xE9" "abc");
    abc.Append(abd);
    EXPECT_EQ(Utf8Of(abc), "abcabd");
    EXPECT_EQ(abd.rep->refCount, 1u);
}

TEST(ScriptStrings, SliceClampsIndexAndCount) {
    ScriptCore s;
    StringRef text = StringRef::FromText(&s.core, "hello", 8);
    struct Row {
        int32_t start;
        int32_t end;
        const char* result;
    };
    const Row rows[] = {{1, 3, "el"}, {0, -1, "hello"}, {2, 99, "llo"}, {-3, 2, "hello"},
                        {3, 3, ""},   {5, 9, ""},       {4, 1, ""},     {-5, -1, "hello"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + "," + std::to_string(row.end));
        StringRef slice = text.Slice(row.start, row.end);
        EXPECT_EQ(Utf8Of(slice), row.result);
    }
    StringRep* part = StringRep::Substring(text.rep, 3, 1000);
    EXPECT_EQ(part->CharCount(), 2);
    part->Release();
    EXPECT_TRUE(text.RegionEquals(1, 3, StringRef::FromText(&s.core, "el", 8)));
    EXPECT_FALSE(text.RegionEquals(1, 3, StringRef::FromText(&s.core, "e", 8)));
    EXPECT_TRUE(text.RegionEquals(9, 12, StringRef::FromText(&s.core, "", 8)));
}

TEST(ScriptStrings, CaseMapsFollowTheDataTable) {
    // The generated maps against the checked-in table, pair by pair.
    std::ifstream in(KV_CASEMAPS_TABLE);
    ASSERT_TRUE(in.good());
    std::string line;
    int upper = 0;
    int lower = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string which;
        unsigned key = 0, result = 0;
        fields >> which >> std::hex >> key >> result;
        if (which == "U") {
            ++upper;
            EXPECT_EQ(UpperCaseOf(static_cast<uint16_t>(key)), result) << std::hex << key;
        } else {
            ++lower;
            EXPECT_EQ(LowerCaseOf(static_cast<uint16_t>(key)), result) << std::hex << key;
        }
    }
    EXPECT_EQ(upper, 707);
    EXPECT_EQ(lower, 697);
    EXPECT_EQ(kUpperCaseCount, 707u);
    EXPECT_EQ(kLowerCaseCount, 697u);
    struct Row {
        uint16_t key;
        uint16_t upper;
        uint16_t lower;
    };
    const Row telling[] = {{0xB5, 0x39C, 0xB5},    {0x131, 'I', 0x131},     {0x17F, 'S', 0x17F},
                           {0x3C2, 0x3A3, 0x3C2},  {0x3F2, 0x3A3, 0x3F2},   {0x1E9B, 0x1E60, 0x1E9B},
                           {0x345, 0x399, 0x345},  {0x1FBE, 0x399, 0x1FBE}, {0x1F80, 0x1F88, 0x1F80},
                           {0x1FA7, 0x1FAF, 0x1FA7}, {0x1C5, 0x1C4, 0x1C6}, {0x130, 0x130, 'i'},
                           {0x212A, 0x212A, 'k'},  {0x212B, 0x212B, 0xE5},  {0x2126, 0x2126, 0x3C9},
                           {0xDF, 0xDF, 0xDF},     {0x220, 0x220, 0x220},   {0x19E, 0x19E, 0x19E}};
    for (const Row& row : telling) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(UpperCaseOf(row.key), row.upper);
        EXPECT_EQ(LowerCaseOf(row.key), row.lower);
    }
    ScriptCore s;
    StringRef text = StringRef::FromText(&s.core, "Stra\xC3\x9F" "e \xC4\xB1", 8);
    StringRef shared = text;
    text.ToUpperCase();
    EXPECT_EQ(Utf8Of(text), "STRA\xC3\x9F" "E I");
    EXPECT_EQ(Utf8Of(shared), "Stra\xC3\x9F" "e \xC4\xB1"); // copied before mapping
    StringRef kelvin = StringRef::FromText(&s.core, "\xE2\x84\xAA", 8);
    kelvin.ToLowerCase();
    EXPECT_EQ(Utf8Of(kelvin), "k");
}

TEST(ByteStrings, EmptyFormsGrowthAndAppends) {
    ScriptCore s;
    PlayerContext* context = &s.core.context;
    ByteString none;
    none.Init(context, 5);
    ByteString empty;
    empty.Init(context, 5);
    empty.Assign("");
    EXPECT_TRUE(empty.HasBuffer());
    EXPECT_EQ(empty.capacity, 1);
    EXPECT_FALSE(empty.Equals(none));
    EXPECT_TRUE(none.EqualsText(nullptr));
    none.AppendChar('x');
    EXPECT_EQ(none.capacity, 32);
    EXPECT_STREQ(none.Text(), "x");
    ByteString big;
    big.InitWithCapacity(context, 1030, 5);
    std::string filler(1020, 'a');
    big.AppendText(filler.c_str());
    ASSERT_EQ(big.length, 1020);
    ASSERT_EQ(big.capacity, 1030);
    big.AppendText("0123456789");
    EXPECT_EQ(big.capacity, 1020 + 10 + 1 + 256);
    EXPECT_TRUE(big.Reserve(2000));
    EXPECT_EQ(big.capacity, 2016);
    ByteString numbers;
    numbers.Init(context, 5);
    numbers.AppendInt(-255, 16);
    numbers.AppendInt(0, 37);
    numbers.AppendChar(' ');
    numbers.AppendInt(INT32_MIN, 10);
    numbers.AppendChar(' ');
    numbers.AppendHexByte(0xAB);
    numbers.AppendUnsigned(4294967295u, 16);
    EXPECT_STREQ(numbers.Text(), "-ff -2147483648 ABffffffff");
    ByteString abc;
    abc.InitFromText(context, "abc", 5);
    ByteString part;
    abc.Substring(0, -1, &part);
    EXPECT_STREQ(part.Text(), "abc");
    EXPECT_EQ(part.growthMask, 31u);
    abc.Substring(2, 1, &part);
    EXPECT_FALSE(part.HasBuffer());
    abc.Substring(3, -1, &part);
    EXPECT_FALSE(part.HasBuffer());
    abc.Substring(1, 1, &part);
    EXPECT_STREQ(part.Text(), "b");
    // Unbound strings do nothing.
    ByteString unbound;
    unbound.AppendText("x");
    EXPECT_FALSE(unbound.HasBuffer());
    EXPECT_FALSE(unbound.Reserve(8));
    // Growth past the signed 32-bit range counts as allocation failure.
    abc.length = INT32_MAX - 2;
    const char* before = abc.buffer;
    abc.AppendText("toolong");
    EXPECT_EQ(abc.buffer, before);
    EXPECT_EQ(abc.length, INT32_MAX - 2);
    abc.length = 3;
    EXPECT_EQ(ParseDecimalText("-12x"), -12);
    EXPECT_EQ(ParseDecimalText("4294967297"), 1);
    EXPECT_EQ(ParseDecimalText(nullptr), 0);
}

TEST(ByteStrings, TextHelpersAndUrlTests) {
    ScriptCore s;
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(ParseHexByte("7F"), 0x7F);
    EXPECT_EQ(ParseHexByte("7"), 0);
    EXPECT_STREQ(SkipPrefix("http://x", "http://"), "x");
    EXPECT_EQ(SkipPrefix("ftp://x", "http://"), nullptr);
    EXPECT_TRUE(TextEquals("AbC", "abc", false));
    EXPECT_FALSE(TextEquals("AbC", "abc", true));
    EXPECT_STREQ(FindText("haystack", "st"), "stack");
    EXPECT_TRUE(IsHostOnlyUrl("http://host"));
    EXPECT_FALSE(IsHostOnlyUrl("http://host/path"));
    EXPECT_FALSE(IsHostOnlyUrl("host"));
    EXPECT_TRUE(IsMailtoUrl("  MailTo:someone"));
    EXPECT_FALSE(IsMailtoUrl("mailto"));
    struct Row {
        const char* url;
        bool result;
        const char* out;
    };
    const Row rows[] = {{"page.html?x=1#top", true, "page.html"},
                        {"?x=1", false, "?x=1"},
                        {"#top", false, "#top"},
                        {"PRINT:page?x#y", true, "PRINT:page?x#y"},
                        {"page#a?b", true, "page"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        ByteString out;
        out.Init(&s.core.context, 5);
        EXPECT_EQ(StripUrlQuery(row.url, &out), row.result);
        EXPECT_STREQ(out.Text(), row.out);
    }
}

} // namespace
