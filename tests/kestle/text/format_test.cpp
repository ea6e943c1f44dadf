#include "kestle/text/format.h"
#include "kestle/text/numberformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

enum class Args { None, Int, Int2, Int3, Long, LLong, UInt, ULong, Ptr, Dbl, IntDbl, Vec, Str, NullStr };

struct Case {
    const char* format;
    const char* expected; // the whole output
    Args args = Args::None;
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    double d = 0;
    const void* p = nullptr;
    uint32_t capacity = 0; // 0: a buffer large enough
};

std::u16string Widen(const char* s) {
    std::u16string w;
    for (; *s != 0; ++s)
        w.push_back(static_cast<unsigned char>(*s));
    return w;
}

std::string Narrow(const char16_t* s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i)
        r.push_back(static_cast<char>(s[i]));
    return r;
}

template <typename... A>
int32_t Fmt(char* o, uint32_t c, const char* f, A... a) {
    return Kestle::Format(o, c, f, a...);
}
template <typename... A>
int32_t Fmt(char16_t* o, uint32_t c, const char16_t* f, A... a) {
    return Kestle::FormatWide(o, c, f, a...);
}

template <typename Ch>
int32_t RunCase(const Case& k, Ch* out, uint32_t capacity, const Ch* format) {
    std::u16string wide;
    switch (k.args) {
    case Args::None:
        return Fmt(out, capacity, format);
    case Args::Int:
        return Fmt(out, capacity, format, static_cast<int>(k.a));
    case Args::Int2:
        return Fmt(out, capacity, format, static_cast<int>(k.a), static_cast<int>(k.b));
    case Args::Int3:
        return Fmt(out, capacity, format, static_cast<int>(k.a), static_cast<int>(k.b), static_cast<int>(k.c));
    case Args::Long:
        return Fmt(out, capacity, format, static_cast<long>(k.a));
    case Args::LLong:
        return Fmt(out, capacity, format, static_cast<long long>(k.a));
    case Args::UInt:
        return Fmt(out, capacity, format, static_cast<unsigned>(k.a));
    case Args::ULong:
        return Fmt(out, capacity, format, static_cast<unsigned long>(k.a));
    case Args::Ptr:
        return Fmt(out, capacity, format, static_cast<uintptr_t>(k.a));
    case Args::Dbl:
        return Fmt(out, capacity, format, k.d);
    case Args::IntDbl:
        return Fmt(out, capacity, format, static_cast<int>(k.a), k.d);
    case Args::Vec:
        return Fmt(out, capacity, format, k.p, static_cast<int>(k.a));
    case Args::NullStr:
        return Fmt(out, capacity, format, static_cast<const Ch*>(nullptr));
    case Args::Str:
        if constexpr (sizeof(Ch) == 1) {
            return Fmt(out, capacity, format, static_cast<const char*>(k.p));
        } else {
            wide = Widen(static_cast<const char*>(k.p));
            return Fmt(out, capacity, format, wide.c_str());
        }
    }
    return -1;
}

const float kV3[] = {1, 2, 3};
const float kV2[] = {1, 2};
const float kM22[] = {1, 2, 3, 4};
const float kQ[] = {0, 0, 0.5f, 1};
const float kM33[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const float kM34[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const float kM44[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const double kV2D[] = {0.25, -2};
const char kHello[] = "hello world";
const char kAbc[] = "abcdef";
const char kAb[] = "ab";

const Case kCases[] = {
    // Literal text, truncation and capacities.
    {"plain text", "plain text"},
    {"%s", "hello world", Args::Str, 0, 0, 0, 0, kHello, 10},
    {"%s", "hello world", Args::Str, 0, 0, 0, 0, kHello, 1},
    {"%s", "hello world", Args::Str, 0, 0, 0, 0, kHello, 12},
    {"ab%", "ab"},
    {"%", ""},
    // Strings, characters and '%'.
    {"%5%", "    %"},
    {"%-3c", "A  ", Args::Int, 'A'},
    {"%03c", "  x", Args::Int, 'x'},
    {"%05s", "   ab", Args::Str, 0, 0, 0, 0, kAb},
    {"%-5s|", "ab   |", Args::Str, 0, 0, 0, 0, kAb},
    {"[%s]", "[]", Args::NullStr},
    {"%.3s", "abc", Args::Str, 0, 0, 0, 0, kAbc},
    {"%.0s|", "|", Args::Str, 0, 0, 0, 0, kAbc},
    {"%.10s", "abcdef", Args::Str, 0, 0, 0, 0, kAbc},
    // Signs and precision of integers.
    {"%+d", "+0", Args::Int, 0},
    {"% d", " 5", Args::Int, 5},
    {"%+ d", "+5", Args::Int, 5},
    {"% +d", "+5", Args::Int, 5},
    {"%+d", "-5", Args::Int, -5},
    {"%.0d", "", Args::Int, 0},
    {"%+.0d", "+", Args::Int, 0},
    {"%i", "-17", Args::Int, -17},
    {"%'d", "1234567", Args::Int, 1234567},
    {"%.5d", "00042", Args::Int, 42},
    {"%+5d", "   +3", Args::Int, 3},
    {"%+05d", "+0003", Args::Int, 3},
    {"%08.3d", "00000005", Args::Int, 5},
    {"%-08d|", "5       |", Args::Int, 5},
    {"%-6d|", "-42   |", Args::Int, -42},
    {"%06d", "-00042", Args::Int, -42},
    {"%05.0d", "00000", Args::Int, 0},
    // Hex and octal.
    {"%#x", "0", Args::UInt, 0},
    {"%#X", "0XFF", Args::UInt, 255},
    {"%#x", "0xff", Args::UInt, 255},
    {"%#08x", "0x0000ff", Args::UInt, 255},
    {"%x", "deadbeef", Args::UInt, 0xDEADBEEF},
    {"%X", "DEADBEEF", Args::UInt, 0xDEADBEEF},
    {"%#o", "010", Args::UInt, 8},
    {"%o", "10", Args::UInt, 8},
    {"%#.0o", "0", Args::UInt, 0},
    {"%#o", "0", Args::UInt, 0},
    {"%#.5o", "00010", Args::UInt, 8},
    {"%u", "4294967295", Args::UInt, 0xFFFFFFFF},
    // Length modifiers.
    {"%lld", "-9223372036854775808", Args::LLong, std::numeric_limits<int64_t>::min()},
    {"%d", "-2147483648", Args::Int, std::numeric_limits<int32_t>::min()},
    {"%hd", "70000", Args::Int, 70000},
    {"%ld", "-5000000000", Args::Long, -5000000000},
    {"%D", "-5000000000", Args::Long, -5000000000},
    {"%lu", "18446744073709551615", Args::ULong, -1},
    {"%U", "18446744073709551615", Args::ULong, -1},
    {"%lx", "123456789ab", Args::ULong, 0x123456789AB},
    {"%O", "1000000000000", Args::ULong, 1ll << 36},
    {"%llx", "ffffffffffffffff", Args::LLong, -1},
    // Pointers.
    {"%p", "00001234", Args::Ptr, 0x1234},
    {"%#p", "00001234", Args::Ptr, 0x1234},
    {"%lp", "00001234", Args::Ptr, 0x1234},
    {"%p", "123456789AB", Args::Ptr, 0x123456789AB},
    {"%10p", "  00ABCDEF", Args::Ptr, 0xABCDEF},
    // Width and precision from arguments.
    {"%*d|", "42   |", Args::Int2, -5, 42},
    {"%*d", "   42", Args::Int2, 5, 42},
    {"%*.*d", "   007", Args::Int3, 6, 3, 7},
    {"%.*d", "7", Args::Int2, -1, 7},
    {"%.*f", "1.25", Args::IntDbl, -1, 0, 0, 1.25},
    {"%.*f", "1.2", Args::IntDbl, 1, 0, 0, 1.25},
    // Floats: truncated fixed point, trailing zeros trimmed to one.
    {"%f", "0.1", Args::Dbl, 0, 0, 0, 0.1},
    {"%f", "0.0", Args::Dbl, 0, 0, 0, -0.0},
    {"%f", "0.0", Args::Dbl, 0, 0, 0, 0.0},
    {"%.3f", "2.0", Args::Dbl, 0, 0, 0, 2.0},
    {"%g", "0.33333333", Args::Dbl, 0, 0, 0, 1.0 / 3.0},
    {"%G", "0.33333333", Args::Dbl, 0, 0, 0, 1.0 / 3.0},
    {"%F", "0.333333", Args::Dbl, 0, 0, 0, 1.0 / 3.0},
    {"%+f", "+1.5", Args::Dbl, 0, 0, 0, 1.5},
    {"% f", " 1.5", Args::Dbl, 0, 0, 0, 1.5},
    {"%+f", "-1.5", Args::Dbl, 0, 0, 0, -1.5},
    {"%+f", "0.0", Args::Dbl, 0, 0, 0, 0.0},
    {"%.2f", "1.23", Args::Dbl, 0, 0, 0, 1.238},
    {"%.0f", "2", Args::Dbl, 0, 0, 0, 2.7},
    {"%.0f", "3", Args::Dbl, 0, 0, 0, 3.0},
    {"%f", "2.5", Args::Dbl, 0, 0, 0, 2.5},
    {"%f", "1.0", Args::Dbl, 0, 0, 0, 1.0},
    {"%f", "3.141592", Args::Dbl, 0, 0, 0, 3.14159265},
    {"%f", "-0.5", Args::Dbl, 0, 0, 0, -0.5},
    {"%f", "123456789.0", Args::Dbl, 0, 0, 0, 123456789.0},
    {"%10.4f", "    3.1415", Args::Dbl, 0, 0, 0, 3.14159},
    {"%-8.1f|", "2.5     |", Args::Dbl, 0, 0, 0, 2.5},
    {"%08.2f", "0000-1.5", Args::Dbl, 0, 0, 0, -1.5},
    {"%+08.2f", "0000+1.5", Args::Dbl, 0, 0, 0, 1.5},
    {"%f", "toobig", Args::Dbl, 0, 0, 0, 1e65},
    {"%f", "toobig", Args::Dbl, 0, 0, 0, -1e65},
    {"%f", "inf", Args::Dbl, 0, 0, 0, std::numeric_limits<double>::infinity()},
    {"%f", "inf", Args::Dbl, 0, 0, 0, -std::numeric_limits<double>::infinity()},
    {"%+f", "nan", Args::Dbl, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()},
    {"%.0f", "10000000000000000000000000000000000000000000000000000000000000000", Args::Dbl, 0, 0, 0, 1e64},
    // Vectors, quaternions and matrices.
    {"%v3f", "1.0 2.0 3.0", Args::Vec, 0, 0, 0, 0, kV3},
    {"%5.1v2f", "  1.0   2.0", Args::Vec, 0, 0, 0, 0, kV2},
    {"%m22f", "1.0 3.0 2.0 4.0", Args::Vec, 0, 0, 0, 0, kM22},
    {"%qf", "0.0 0.0 0.5 1.0", Args::Vec, 0, 0, 0, 0, kQ},
    {"%v4f", "0.0 0.0 0.5 1.0", Args::Vec, 0, 0, 0, 0, kQ},
    {"%m33f", "1.0 4.0 7.0 2.0 5.0 8.0 3.0 6.0 9.0", Args::Vec, 0, 0, 0, 0, kM33},
    {"%.0m34f", "1 4 7 10 2 5 8 11 3 6 9 12", Args::Vec, 0, 0, 0, 0, kM34},
    {"%.0m44f", "1 5 9 13 2 6 10 14 3 7 11 15 4 8 12 16", Args::Vec, 0, 0, 0, 0, kM44},
    {"%v2d", "0.25 -2.0", Args::Vec, 0, 0, 0, 0, kV2D},
    // The width pads every element, so the whole text never needs more.
    {"%-5.1v2d|", "  0.2  -2.0|", Args::Vec, 0, 0, 0, 0, kV2D},
    {"%05.1v2d", "  0.2  -2.0", Args::Vec, 0, 0, 0, 0, kV2D},
    {"[%v3f]%d", "[1.0 2.0 3.0]7", Args::Vec, 7, 0, 0, 0, kV3},
    // Malformed vector forms print nothing and read nothing.
    {"%qx%d", "7", Args::Int, 7},
    {"%m23f%d", "f7", Args::Int, 7},
    {"%v5f%d", "f7", Args::Int, 7},
    {"%m2", ""},
    {"%v3", ""},
    // Unknown conversions print their letter and read nothing.
    {"%e%d", "e7", Args::Int, 7},
    {"%10.3e", "e"},
    {"%n", "n"},
    {"%Lf", "Lf"},
    {"%hhd%d", "hd7", Args::Int, 7},
};

TEST(Format, CaseTableThroughBothEngines) {
    for (const Case& k : kCases) {
        SCOPED_TRACE(std::string("format '") + k.format + "'");
        const std::string expected = k.expected;
        const uint32_t capacity = k.capacity != 0 ? k.capacity : 300;
        const std::string stored = expected.substr(0, capacity - 1);

        char out[300];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(RunCase<char>(k, out, capacity, k.format), static_cast<int32_t>(expected.size()));
        EXPECT_EQ(std::string(out), stored);

        const std::u16string wideFormat = Widen(k.format);
        char16_t wout[300];
        std::fill(std::begin(wout), std::end(wout), u'#');
        EXPECT_EQ(RunCase<char16_t>(k, wout, capacity, wideFormat.c_str()), static_cast<int32_t>(expected.size()));
        size_t n = 0;
        while (n < 300 && wout[n] != 0)
            ++n;
        EXPECT_EQ(Narrow(wout, n), stored);
    }
}

TEST(Format, ZeroCapacityStoresNothingAndNullFormatIsEmpty) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(Kestle::Format(out, 0, "%s", "hello world"), 11);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(Kestle::Format(out, 4, nullptr), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Kestle::Format(out, 4, ""), 0);
    char16_t w[2] = {u'#', u'#'};
    EXPECT_EQ(Kestle::FormatWide(w, 0, u"%d", 123), 3);
    EXPECT_EQ(w[0], u'#');
}

TEST(Format, StarWidthStringAndNulCharacter) {
    char out[16];
    EXPECT_EQ(Kestle::Format(out, sizeof out, "%*s", 6, "ab"), 6);
    EXPECT_STREQ(out, "    ab");
    // A NUL character is emitted and counted like any other.
    EXPECT_EQ(Kestle::Format(out, sizeof out, "a%cb", 0), 3);
    EXPECT_EQ(std::memcmp(out, "a\0b\0", 4), 0);
}

TEST(Format, WideEngineCountsSixteenBitCharacters) {
    char16_t out[32];
    const char16_t* text = u"\u00E9\u4E2D\u00E8xyz";
    EXPECT_EQ(Kestle::FormatWide(out, 32, u"%.3s|%c", text, 0x4E2D), 5);
    EXPECT_EQ(std::u16string(out), u"\u00E9\u4E2D\u00E8|\u4E2D");
    EXPECT_EQ(Kestle::FormatWide(out, 4, u"%s", text), 6);
    EXPECT_EQ(std::u16string(out), u"\u00E9\u4E2D\u00E8");
    EXPECT_EQ(Kestle::FormatWide(out, 32, u"%X %p", 0xABCu, uintptr_t{0xBEEF}), 12);
    EXPECT_EQ(std::u16string(out), u"ABC 0000BEEF");
}

TEST(Format, VectorTextIsCappedAtItsBuffer) {
    const double big[2] = {1, 2};
    char out[600];
    // Each element is padded to 200 characters: the vector text keeps 255.
    const int32_t n = Kestle::Format(out, sizeof out, "%200.1v2d", big);
    EXPECT_EQ(n, 255);
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(std::string(out).substr(197, 3), "1.0");
}

TEST(NumberFormat, FormattersTable) {
    char b[80];
    char16_t w[80];
    EXPECT_STREQ(Kestle::FormatInteger(std::numeric_limits<int32_t>::min(), b, 80), "-2147483648");
    EXPECT_STREQ(Kestle::FormatLong(std::numeric_limits<long>::min(), b, 80), "-9223372036854775808");
    EXPECT_STREQ(Kestle::FormatInteger64(-255, b, 80, 16), "-ff");
    EXPECT_STREQ(Kestle::FormatByte(0x1FF, b, 80), "255");
    EXPECT_STREQ(Kestle::FormatByte(0xAB, b, 80, 2), "10101011");
    EXPECT_STREQ(Kestle::FormatUnsigned(35, b, 80, 36), "z");
    EXPECT_STREQ(Kestle::FormatUnsigned(12345, b, 3), "12");
    EXPECT_STREQ(Kestle::FormatUnsigned(7, b, 80, 1), "7"); // radix outside 2-36 reads as 10
    EXPECT_STREQ(Kestle::FormatUnsigned64(~uint64_t{0}, b, 80, 2), std::string(63, '1').c_str());
    EXPECT_STREQ(Kestle::FormatInteger64(std::numeric_limits<int64_t>::min(), b, 80, 2),
                 std::string(63, '0').c_str());
    b[0] = '#';
    Kestle::FormatInteger(5, b, 0);
    EXPECT_EQ(b[0], '#');

    Kestle::FormatUnsigned64Wide(~uint64_t{0}, w, 80, 2);
    EXPECT_EQ(std::u16string(w), std::u16string(64, u'1'));
    Kestle::FormatInteger64Wide(std::numeric_limits<int64_t>::min(), w, 80, 2);
    EXPECT_EQ(std::u16string(w), u"-1" + std::u16string(63, u'0'));
    Kestle::FormatIntegerWide(-42, w, 80);
    EXPECT_EQ(std::u16string(w), u"-42");
    Kestle::FormatByteWide(256 + 9, w, 80);
    EXPECT_EQ(std::u16string(w), u"9");
    Kestle::FormatUnsignedWide(0xBEEF, w, 3, 16);
    EXPECT_EQ(std::u16string(w), u"be");
    Kestle::FormatLongWide(-1, w, 80);
    EXPECT_EQ(std::u16string(w), u"-1");
}

TEST(NumberFormat, FormatDoubleRoomAndResult) {
    char b[16];
    // 123.45 with 2 fraction digits needs 3 + 2 characters of room.
    EXPECT_EQ(*Kestle::FormatDouble(123.456, b, 7, 2), '1');
    EXPECT_STREQ(b, "123.45");
    Kestle::FormatDouble(123.456, b, 6, 2);
    EXPECT_STREQ(b, "");
    Kestle::FormatDouble(-123.456, b, 7, 2);
    EXPECT_STREQ(b, "-");
    const char* first = Kestle::FormatDouble(-0.5, b, 16, 3);
    EXPECT_STREQ(b, "-0.5");
    EXPECT_EQ(first, b + 1);
    EXPECT_EQ(Kestle::FormatDouble(NAN, b, 4, 2), b + 4);
    EXPECT_STREQ(b, "nan");
    b[0] = '#';
    EXPECT_EQ(Kestle::FormatDouble(1e70, b, 6, 2), b);
    EXPECT_EQ(b[0], '#');
    char16_t w[16];
    Kestle::FormatDoubleWide(2.25, w, 16, 6);
    EXPECT_EQ(std::u16string(w), u"2.25");
}

TEST(NumberFormat, ElementFormats) {
    char b[Kestle::ElementFormatCapacity];
    Kestle::BuildElementFormat(b, 5, 1, 2, true);
    EXPECT_STREQ(b, "%5.1f %5.1f");
    Kestle::BuildElementFormat(b, 300, 6, 1, false);
    EXPECT_STREQ(b, "%44.6g");
    Kestle::BuildElementFormat(b, 0, 6, 0, true);
    EXPECT_STREQ(b, "");
    Kestle::BuildElementFormat(b, 255, 255, 16, true);
    EXPECT_EQ(std::strlen(b), 127u);
    EXPECT_EQ(std::string(b).substr(0, 20), "%255.255f %255.255f ");
    char16_t w[Kestle::ElementFormatCapacity];
    Kestle::BuildElementFormatWide(w, 3, 2, 2, false);
    EXPECT_EQ(std::u16string(w), u"%3.2g %3.2g");
}

} // namespace

namespace {

// Where the engine follows C (integer conversions without '0' padding, and
// strings), random specifications must print exactly what snprintf prints.
TEST(Format, AgreesWithSnprintfWhereCDoes) {
    std::mt19937 rng(2024);
    const char conversions[] = {'d', 'i', 'u', 'x', 'X', 'o'};
    const char flags[] = {'-', '+', ' ', '#'};
    for (int round = 0; round < 4000; ++round) {
        std::string spec = "[%";
        for (char f : flags)
            if (rng() % 3 == 0)
                spec += f;
        if (rng() % 2)
            spec += std::to_string(1 + rng() % 20);
        if (rng() % 2)
            spec += "." + std::to_string(rng() % 12);
        const bool wide = rng() % 3 == 0;
        if (wide)
            spec += "ll";
        const char conv = conversions[rng() % 6];
        spec += conv;
        spec += "]";
        const uint64_t bits = (uint64_t{rng()} << 32) | rng();
        const int shift = static_cast<int>(rng() % 64);
        const uint64_t v = rng() % 8 == 0 ? 0 : bits >> shift;
        char ours[128], theirs[128];
        int32_t n;
        int m;
        if (wide) {
            n = Kestle::Format(ours, sizeof ours, spec.c_str(), static_cast<long long>(v));
            m = std::snprintf(theirs, sizeof theirs, spec.c_str(), static_cast<long long>(v));
        } else {
            n = Kestle::Format(ours, sizeof ours, spec.c_str(), static_cast<int>(v));
            m = std::snprintf(theirs, sizeof theirs, spec.c_str(), static_cast<int>(v));
        }
        ASSERT_STREQ(ours, theirs) << spec << " of " << v;
        ASSERT_EQ(n, m) << spec;
    }
    const char* texts[] = {"", "a", "hello", "a longer piece of text"};
    for (int round = 0; round < 500; ++round) {
        std::string spec = "[%";
        if (rng() % 2)
            spec += '-';
        if (rng() % 2)
            spec += std::to_string(rng() % 30);
        if (rng() % 2)
            spec += "." + std::to_string(rng() % 10);
        spec += "s]";
        const char* t = texts[rng() % 4];
        char ours[64], theirs[64];
        Kestle::Format(ours, sizeof ours, spec.c_str(), t);
        std::snprintf(theirs, sizeof theirs, spec.c_str(), t);
        ASSERT_STREQ(ours, theirs) << spec;
    }
}

} // namespace

namespace {

// Integers print exactly as snprintf prints them over a table of edge values of
// each width, widths, flags and precisions (the '0' flag only without a
// precision: there the engine keeps zero padding where C drops it).
TEST(Format, IntegerTableAgreesWithSnprintf) {
    const uint64_t values[] = {0,
                               1,
                               7,
                               8,
                               9,
                               10,
                               15,
                               16,
                               99,
                               100,
                               255,
                               999999999,
                               1000000000,
                               0x7FFFFFFF,
                               0x80000000,
                               0xFFFFFFFF,
                               0x100000000,
                               9999999999999999999ull,
                               10000000000000000000ull,
                               0x7FFFFFFFFFFFFFFF,
                               0x8000000000000000,
                               0xFFFFFFFFFFFFFFFF,
                               uint64_t(-1000000000),
                               uint64_t(-99),
                               uint64_t(-10),
                               uint64_t(-1),
                               uint64_t(int64_t(INT32_MIN)),
                               uint64_t(int64_t(INT32_MIN) - 1)};
    const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-+", "+0", " 0", "#0", "-#", "-0"};
    const char* widths[] = {"", "1", "5", "12", "25"};
    const char* precisions[] = {"", ".0", ".1", ".5", ".20"};
    const char conversions[] = {'d', 'i', 'u', 'x', 'X', 'o'};
    int cases = 0;
    for (const char* flags : flagSets)
        for (const char* width : widths)
            for (const char* precision : precisions) {
                if (std::strchr(flags, '0') && *precision)
                    continue;
                for (const char conv : conversions)
                    for (const bool wide : {false, true}) {
                        const std::string spec =
                            std::string("<%") + flags + width + precision + (wide ? "ll" : "") + conv + ">";
                        for (const uint64_t v : values) {
                            char ours[96], theirs[96];
                            int32_t n;
                            int m;
                            if (wide) {
                                n = Kestle::Format(ours, sizeof ours, spec.c_str(), static_cast<long long>(v));
                                m = std::snprintf(theirs, sizeof theirs, spec.c_str(), static_cast<long long>(v));
                            } else {
                                n = Kestle::Format(ours, sizeof ours, spec.c_str(), static_cast<int>(v));
                                m = std::snprintf(theirs, sizeof theirs, spec.c_str(), static_cast<int>(v));
                            }
                            ASSERT_STREQ(ours, theirs) << spec << " of " << v;
                            ASSERT_EQ(n, m) << spec << " of " << v;
                            ++cases;
                        }
                    }
            }
    EXPECT_GT(cases, 50000);
    // A destination too small for the digits still counts them and stores what fits.
    char small[6];
    EXPECT_EQ(Kestle::Format(small, sizeof small, "%llu", 18446744073709551615ull), 20);
    EXPECT_STREQ(small, "18446");
    EXPECT_EQ(Kestle::Format(small, sizeof small, "%x|%X", 0xABCDu, 0xABCDu), 9);
    EXPECT_STREQ(small, "abcd|");
}

} // namespace
