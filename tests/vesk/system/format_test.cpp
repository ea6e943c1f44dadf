#include "vesk/fuzz/veskfuzz.h"
#include "vesk/system/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace Vesk;

template <typename... Args>
std::string F(const char* format, Args... args) {
    char out[512];
    const int32_t n = FormatText(out, sizeof out, format, args...);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(out)) << format;
    return out;
}

template <typename... Args>
std::u16string W(const char16_t* format, Args... args) {
    char16_t out[512];
    FormatWideText(out, 512, format, args...);
    return out;
}

TEST(FormatText, CapacityCutsAndCounts) {
    char out[8] = "zzzzzzz";
    EXPECT_EQ(FormatText(out, 5, "%d", 123456), 6);
    EXPECT_STREQ(out, "1234");
    EXPECT_EQ(FormatText(out, 0, "%d", 123456), 6);
    EXPECT_STREQ(out, "1234");
    EXPECT_EQ(FormatText(out, 1, "%s", "abc"), 3);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(FormatText(out, 8, nullptr), 0);
    EXPECT_STREQ(out, "");
}

TEST(FormatText, Integers) {
    EXPECT_EQ(F("%5d", 42), "   42");
    EXPECT_EQ(F("%-5d|", 42), "42   |");
    EXPECT_EQ(F("%05d", 42), "00042");
    EXPECT_EQ(F("%05d", -42), "-0042");
    EXPECT_EQ(F("%+d", 0), "+0");
    EXPECT_EQ(F("% d", 5), " 5");
    EXPECT_EQ(F("% +d", 5), "+5");
    EXPECT_EQ(F("%.0d", 0), "");
    EXPECT_EQ(F("%.3d", 7), "007");
    EXPECT_EQ(F("%#x", 255), "0xff");
    EXPECT_EQ(F("%#X", 0), "0");
    EXPECT_EQ(F("%#X", 255), "0XFF");
    EXPECT_EQ(F("%#o", 8), "010");
    EXPECT_EQ(F("%#o", 0), "0");
    EXPECT_EQ(F("%u", 4294967295u), "4294967295");
    EXPECT_EQ(F("%d", INT_MIN), "-2147483648");
    EXPECT_EQ(F("%lld", LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(F("%llx", 0x123456789abcdefULL), "123456789abcdef");
    EXPECT_EQ(F("%hd", 70000), "70000");
    EXPECT_EQ(F("%i|%D|%U", -3, -4, 5u), "-3|-4|5");
    EXPECT_EQ(F("%hhd", 1), "hd");
    EXPECT_EQ(F("%e%d", 9), "e9");
    EXPECT_EQ(F("%5%"), "    %");
    EXPECT_EQ(F("%05c", 'x'), "    x");
    EXPECT_EQ(F("abc%"), "abc");
    EXPECT_EQ(F("%'d", 1000), "1000");
}

TEST(FormatText, PointersUseAllBits) {
    EXPECT_EQ(F("%p", reinterpret_cast<void*>(0x1234)), "00001234");
    EXPECT_EQ(F("%p", reinterpret_cast<void*>(0x7FFF12345678ULL)), "7FFF12345678");
    EXPECT_EQ(F("%p|%d", reinterpret_cast<void*>(0xABCDEF0123ULL), 7), "ABCDEF0123|7");
}

TEST(FormatText, StarWidthAndPrecisionAreClamped) {
    EXPECT_EQ(F("%*d", 5, 42), "   42");
    EXPECT_EQ(F("%*d|", -5, 42), "42   |");
    EXPECT_EQ(F("%.*f", -1, 1.5), "1.5");
    EXPECT_EQ(F("%.*s", 2, "abc"), "ab");
    char out[16];
    // INT_MIN is not negated and a huge width costs no time per padding character.
    EXPECT_EQ(FormatText(out, sizeof out, "%*d", INT_MIN, 1), kMaxFieldWidth);
    EXPECT_EQ(FormatText(out, sizeof out, "%*d", INT_MAX, 1), kMaxFieldWidth);
    EXPECT_EQ(std::string(out), std::string(15, ' '));
    EXPECT_EQ(FormatText(out, sizeof out, "%999999999d", 1), kMaxFieldWidth);
    EXPECT_EQ(FormatText(out, sizeof out, "%.*d", INT_MAX, 1), kMaxFieldWidth);
    EXPECT_EQ(std::string(out), std::string(15, '0'));
}

TEST(FormatText, Strings) {
    EXPECT_EQ(F("%s", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(F("%.2s", "abc"), "ab");
    EXPECT_EQ(F("%.0s|", "abc"), "|");
    EXPECT_EQ(F("%-4s|", "ab"), "ab  |");
    EXPECT_EQ(F("%04s", "ab"), "  ab");
}

TEST(FormatText, Doubles) {
    EXPECT_EQ(F("%f", 1.0), "1.0");
    EXPECT_EQ(F("%f", 2.5), "2.5");
    EXPECT_EQ(F("%.2f", 1.996), "1.99");
    EXPECT_EQ(F("%.0f", 2.7), "2");
    EXPECT_EQ(F("%g", 0.125), "0.125");
    EXPECT_EQ(F("%+.1f", 1.5), "+1.5");
    EXPECT_EQ(F("%+.1f", -1.5), "-1.5");
    EXPECT_EQ(F("%07.1f", -1.5), "000-1.5");
    EXPECT_EQ(F("%f", 1e70), "toobig");
    EXPECT_EQ(F("%f", std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(F("%f", -std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(F("%f", std::nan("")), "nan");
    EXPECT_EQ(F("%f", 0.0), "0.0");
    EXPECT_EQ(F("%.3f", -0.5), "-0.5");
    EXPECT_EQ(F("%f", 123456.25), "123456.25");
    EXPECT_EQ(F("%8.2f|", 3.14159), "    3.14|");
}

TEST(FormatText, VectorsAndMatrices) {
    const float v[3] = {1, 2.5f, -3};
    EXPECT_EQ(F("%v3f", v), "1.0 2.5 -3.0");
    const double d[2] = {0.5, 2};
    EXPECT_EQ(F("%v2d", d), "0.5 2.0");
    const float m[4] = {1, 2, 3, 4};
    EXPECT_EQ(F("%m22f", m), "1.0 3.0 2.0 4.0");
    float m44[16];
    for (int i = 0; i < 16; ++i)
        m44[i] = float(i);
    EXPECT_EQ(F("%.0m44f", m44), "0 4 8 12 1 5 9 13 2 6 10 14 3 7 11 15");
    const float m34[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(F("%.0m34f", m34), "0 3 6 9 1 4 7 10 2 5 8 11");
    EXPECT_EQ(F("%5.1v2f", v), "  1.0   2.5");
    // Unknown forms print nothing and take no argument.
    EXPECT_EQ(F("%v5f|%d", 7), "5f|7");
    EXPECT_EQ(F("%m23f|%d", 7), "f|7");
    char format[128];
    EXPECT_STREQ(BuildComponentFormat(format, 5, 2, 3, true), "%5.2f %5.2f %5.2f");
    EXPECT_STREQ(BuildComponentFormat(format, 256 + 0, 8, 1, false), "%0.8g");
}

TEST(FormatText, WideFormsFollowTheSameGrammar) {
    EXPECT_EQ(W(u"%5d|%-3s|%c", 42, u"ab", 0x263A), u"   42|ab |\u263A");
    EXPECT_EQ(W(u"%#x %p", 255, reinterpret_cast<void*>(0x1234)), u"0xff 00001234");
    EXPECT_EQ(W(u"%07.1f", -1.5), u"000-1.5");
    const float v[2] = {1, 2};
    EXPECT_EQ(W(u"%v2f", v), u"1.0 2.0");
    char16_t out[4];
    EXPECT_EQ(FormatWideText(out, 4, u"%s", u"abcdef"), 6);
    EXPECT_EQ(std::u16string(out), u"abc");
}

TEST(TextConversions, RadixCapacityAndCuts) {
    char out[70];
    EXPECT_STREQ(ByteToText(0x1FF, out, sizeof out, 2), "11111111");
    EXPECT_STREQ(UnsignedToText(255, out, sizeof out, 16), "ff");
    EXPECT_STREQ(SignedToText(-255, out, sizeof out, 36), "-73");
    EXPECT_STREQ(Signed64ToText(INT64_MIN, out, sizeof out), "-9223372036854775808");
    EXPECT_STREQ(Unsigned64ToText(UINT64_MAX, out, sizeof out, 2), std::string(64, '1').c_str());
    EXPECT_STREQ(SignedToText(-12345, out, 4), "-12");
    EXPECT_STREQ(UnsignedToText(5, out, sizeof out, 1), "");
    out[0] = 'q';
    UnsignedToText(5, out, 0);
    EXPECT_EQ(out[0], 'q');
    EXPECT_STREQ(DoubleToFixedText(1.25, out, sizeof out, 3), "1.25");
    EXPECT_STREQ(DoubleToFixedText(1.25, out, 4, 3), ""); // no room: nothing
    EXPECT_STREQ(DoubleToFixedText(-1.25, out, 4, 3), "-");
    EXPECT_STREQ(DoubleToFixedText(std::nan(""), out, 3, 3), "-"); // no room for "nan": untouched
    EXPECT_STREQ(DoubleToFixedText(0.999, out, sizeof out, 2), "1.0"); // the added 0.001 carries
    EXPECT_STREQ(DoubleToFixedText(0.9984, out, sizeof out, 2), "0.99");
    char16_t w[8];
    EXPECT_EQ(std::u16string(SignedToText(-42, w, 8)), u"-42");
    EXPECT_EQ(std::u16string(DoubleToFixedText(2.5, w, 8, 2)), u"2.5");
}

TEST(TextOperations, CopyAppendUppercaseFind) {
    char out[6];
    EXPECT_EQ(CopyText(out, "abcdefgh", 3, sizeof out), 3u);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(CopyTextAll(out, "abcdefgh", sizeof out), 5u);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(CopyText(out, "x", 1, 0), 0u);
    CopyTextAll(out, "ab", sizeof out);
    EXPECT_EQ(AppendText(out, "cdefg", 9, sizeof out), 3u);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(AppendText(out, "z", 1, sizeof out), 0u);
    EXPECT_STREQ(out, "abcde");

    unsigned char bytes[] = {0x61, 0xE9, 0xFF, 0xF0, 0xF7, 0xFE, 0};
    EXPECT_EQ(UppercaseInPlace(reinterpret_cast<char*>(bytes)), 6u);
    const unsigned char want[] = {0x41, 0xC9, 0xFF, 0xF0, 0xF7, 0xFE};
    EXPECT_EQ(std::memcmp(bytes, want, 6), 0);
    char upper[8];
    EXPECT_EQ(UppercaseCopy(upper, "abZ1"), 4u);
    EXPECT_STREQ(upper, "ABZ1");
    char16_t wide[] = u"ab\u00e9";
    UppercaseInPlace(wide);
    EXPECT_EQ(wide[0], u'A');

    const char* text = "hello";
    EXPECT_EQ(FindChar(text, 'l'), text + 2);
    EXPECT_EQ(FindChar(text, 'z'), nullptr);
    EXPECT_EQ(FindChar(text, '\0'), text + 5);
    EXPECT_EQ(FindChar(u"hello", u'\0'), nullptr);
    const uint8_t run[] = {7, 7, 3, 7, 7};
    EXPECT_EQ(FindDifferentByte(run, 7, 5), run + 2);
    EXPECT_EQ(FindDifferentByteBackward(run, 7, 5), run + 2);
    EXPECT_EQ(FindDifferentByte(run, 7, 2), nullptr);
}

TEST(TextOperations, ByteSizes) {
    char out[32];
    EXPECT_STREQ(FormatByteSize(out, sizeof out, 1536, " B", 6), "   1.5 KB");
    EXPECT_STREQ(FormatByteSize(out, sizeof out, 1000, "B", 0), "1000B");
    EXPECT_STREQ(FormatByteSize(out, sizeof out, 1048576, "B", 0), "1MB");
    EXPECT_STREQ(FormatByteSize(out, sizeof out, 1048576, nullptr, 0), "1M");
    EXPECT_STREQ(FormatByteSize(out, sizeof out, UINT64_MAX, "", 0), "16383.9P");
    EXPECT_STREQ(FormatByteSize(out, 4, 1536, " B", 6), "   ");
}

TEST(FormatFuzz, SeededMutationsRunClean) {
    const std::vector<std::vector<uint8_t>> seeds = {
        {0x13, 0x08, 0x85, 0x82, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x01, 0x02},
        {0x02, 0x09, 0x87, 0x83, 0x40, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0, 0x11},
        {0x61, 0x13, 0x80, 0x80, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x7F, 0x70, 0x12, 0x01, 0x15},
        {0xFF, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    VeskTest::RunSeededMutations(VeskFuzzFormat, seeds, 3000, 0x5EED);
}

} // namespace
