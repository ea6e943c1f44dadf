#include "vesk/support/scriptharness.h"
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/core/conversions.h"
#include "vesk/script/numbertools.h"
#include "vesk/text/scriptstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

TEST(ScriptValueWords, ConstantsKindsAndCanonicalNumbers) {
    ScriptCore s;
    EXPECT_EQ(ScriptValue::Undefined().word, 2u);
    EXPECT_EQ(ScriptValue::Null().word, 10u);
    EXPECT_EQ(ScriptValue::Boolean(false).word, 18u);
    EXPECT_EQ(ScriptValue::Boolean(true).word, 50u);
    EXPECT_EQ(ScriptValue::Boolean(true).Kind(), ScriptValue::kBoolean);
    EXPECT_EQ(ScriptValue::Null().Kind(), ScriptValue::kNull);
    struct Row {
        double value;
        bool inlined;
    };
    const Row rows[] = {{0, true},          {268435455.0, true}, {268435456.0, false}, {-1.0, false},
                        {0.5, false},       {7, true},           {-0.0, true},         {NAN, false},
                        {INFINITY, false},  {1e300, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ScriptValue v = s.Number(row.value);
        EXPECT_EQ(v.Tag() == ScriptValue::kTagInteger, row.inlined);
        if (row.inlined) {
            EXPECT_EQ(v.word, static_cast<uint64_t>(row.value) << 3);
        } else {
            EXPECT_EQ(v.Tag(), ScriptValue::kTagNumber);
        }
        EXPECT_EQ((v.word & 7) != 5, true);
        v.Release();
        EXPECT_EQ(v.word, ScriptValue::kUndefinedWord);
    }
    ScriptValue n{};
    EXPECT_TRUE(n.SetInteger(&s.core, -3));
    EXPECT_EQ(n.Kind(), ScriptValue::kNumber);
    EXPECT_EQ(n.NumberValue(), -3);
    n.Release();
}

TEST(ScriptValueWords, CopyMoveReleaseOfEveryKindAndBoundSlots) {
    ScriptCore s;
    ScriptValue object = s.NewObject();
    ScriptObject* o = object.ObjectValue();
    EXPECT_EQ(o->refCount, 1u);
    ScriptValue values[] = {s.Number(12), s.Number(2.5), ScriptValue::Null(), s.Text("text"), object};
    for (ScriptValue& v : values) {
        ScriptValue copy{};
        ASSERT_TRUE(copy.Assign(&s.core, v));
        EXPECT_EQ(copy.Kind(), v.Kind());
        if (v.Tag() == ScriptValue::kTagNumber) {
            EXPECT_NE(copy.word, v.word); // the cell is duplicated
        }
        ScriptValue moved{};
        moved.MoveFrom(copy);
        EXPECT_TRUE(copy.IsUndefined());
        EXPECT_EQ(s.String(moved), s.String(v));
        moved.Release();
    }
    EXPECT_EQ(o->refCount, 1u);
    // A bound slot is seen through, and writing keeps the binding.
    ScriptValue slot = s.Number(3);
    ASSERT_TRUE(slot.Bind(&s.core, "_level0.field"));
    EXPECT_EQ(slot.Tag(), ScriptValue::kTagBound);
    EXPECT_EQ(slot.Kind(), ScriptValue::kInteger);
    EXPECT_EQ(slot.IntegerValue(), 3);
    slot.Assign(&s.core, values[3]);
    EXPECT_EQ(slot.Kind(), ScriptValue::kString);
    EXPECT_STREQ(slot.Binding(), "_level0.field");
    slot.SetNumber(&s.core, 0.25);
    EXPECT_EQ(slot.NumberValue(), 0.25);
    EXPECT_TRUE(slot.IsBound());
    slot.Bind(&s.core, nullptr);
    EXPECT_FALSE(slot.IsBound());
    EXPECT_EQ(slot.NumberValue(), 0.25);
    slot.Release();
    for (ScriptValue& v : values)
        v.Release();
}

TEST(ScriptValueWords, ValueStackGrowsAndRefusesWhenAborted) {
    ScriptCore s;
    ValueStack& stack = s.core.valueStack;
    EXPECT_EQ(stack.Capacity(), 0u);
    ScriptValue popped{};
    stack.Pop(&popped);
    EXPECT_TRUE(popped.IsUndefined());
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(stack.PushNumber(i), 1);
    EXPECT_EQ(stack.Capacity(), 64u);
    stack.PushNumber(1.5);
    EXPECT_EQ(stack.TopNumericKind(), 1);
    EXPECT_EQ(stack.TopTwoNumericKinds(), 1 * 2 + 0);
    stack.PushWord(ScriptValue::Null());
    EXPECT_EQ(stack.TopNumericKind(), -1);
    EXPECT_EQ(stack.TopTwoNumericKinds(), -1);
    s.core.AbortScripts();
    EXPECT_EQ(stack.PushNumber(1), 0);
    EXPECT_EQ(stack.Count(), 35u);
    s.core.Reset();
    EXPECT_EQ(stack.Count(), 0u);
    EXPECT_FALSE(s.core.abortScripts);
    // The deferred queue hands values back newest first.
    ScriptValue a = s.Number(1.25);
    s.core.deferredValues.Push(a);
    s.core.deferredValues.Push(ScriptValue::Inline(4));
    ScriptValue out{};
    ASSERT_TRUE(s.core.deferredValues.Pop(&out));
    EXPECT_EQ(out.IntegerValue(), 4);
    ASSERT_TRUE(s.core.deferredValues.Pop(&out));
    EXPECT_EQ(out.NumberValue(), 1.25);
    EXPECT_FALSE(s.core.deferredValues.Pop(&out));
    out.Release();
    a.Release();
}

std::string NumberText(double x) {
    char out[kNumberTextCapacity];
    NumberToText(x, out);
    return out;
}

TEST(NumberToString, RowsOfTheRules) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {0.5, "0.5"},
        {1.0 / 3, "0.333333333333333"},
        {123456789.123, "123456789.123"},
        {1e15, "1e+15"},
        {1.5e-7, "1.5e-7"},
        {0.00001, "0.00001"},
        {2147483648.0, "2147483648"},
        {-1e21, "-1e+21"},
        {9.999999999999999e20, "1e+21"},
        {0.1 + 0.2, "0.3"},
        {99999999999999.98, "100000000000000"},
        {0.000001, "1e-6"},
        {4.9406564584124654e-324, "4.94065645841247e-324"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {0.0, "0"},
        {-5, "-5"},
        {-2147483648.0, "-2147483648"},
        {1e100, "1e+100"},
        {-0.75, "-0.75"},
        {1.7976931348623157e308, "1.79769313486231e+308"}, // the digit loop as written, not the nearest
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(NumberText(row.value), row.text);
    }
}

// A slow reference of the formatting rules, written from them with strings.
double RefScale(int n, double x) {
    if (n == 0)
        return x;
    unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    double p = 10;
    for (; magnitude != 0; magnitude >>= 1) {
        if (magnitude & 1)
            x = n > 0 ? x * p : x / p;
        p = p * p;
    }
    return x;
}

std::string RefNumberToString(double x) {
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x < 0 ? "-Infinity" : "Infinity";
    if (x == 0)
        return "0";
    if (x == std::trunc(x) && x >= -2147483647.0 && x <= 2147483647.0)
        return std::to_string(static_cast<long long>(x));
    std::string sign = x < 0 ? "-" : "";
    x = std::fabs(x);
    int e = 0;
    std::frexp(x, &e);
    int k = static_cast<int>(std::round((e - 1) * 0.301029995663981));
    double m = RefScale(-k, x);
    if (static_cast<long long>(m) == 0) {
        m = RefScale(1 - k, x);
        k -= 1;
    }
    if (static_cast<long long>(m) > 9) {
        m = RefScale(-k - 1, x);
        k += 1;
    }
    std::string digits;
    auto next = [&]() {
        if (m == 0)
            return std::string("0");
        int d = static_cast<int>(m);
        m = (m - d) * 10;
        return std::to_string(d);
    };
    if (k < 15)
        digits += "0";
    const bool exponent = k < -5 || k >= 15;
    if (!exponent && k < 0) {
        digits += "0." + std::string(-k - 1, '0');
        for (int i = 0; i < 15; ++i)
            digits += next();
    } else if (!exponent) {
        for (int i = 0; i <= k; ++i)
            digits += next();
        digits += ".";
        for (int i = 0; k <= 13 && i < 14 - k; ++i)
            digits += next();
    } else {
        digits += next() + ".";
        for (int i = 0; i < 14; ++i)
            digits += next();
    }
    if (static_cast<int>(m) > 4) {
        for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
            if (digits[i] == '.')
                continue;
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            digits[i]++;
            break;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (!digits.empty() && digits.back() == '.')
        digits.pop_back();
    if (exponent) {
        if (digits.find_first_not_of('0') == std::string::npos) {
            digits = "1";
            k += 1;
        } else if (digits[0] == '1' && digits.find_first_not_of('0', 1) == std::string::npos) {
            k += static_cast<int>(digits.size()) - 1;
            digits = "1";
        }
        digits += "e" + std::string(k > 0 ? "+" : "") + std::to_string(k);
    }
    if (digits.size() >= 2 && digits[0] == '0' && digits[1] != '.')
        digits.erase(0, 1);
    return sign + digits;
}

TEST(NumberToString, AgreesWithTheSlowReferenceOnRandomDoubles) {
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-330, 310);
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        double x;
        if (i % 2 == 0) {
            uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof(x));
        } else {
            x = mantissa(random) * std::pow(10.0, exponent(random));
        }
        const std::string expected = RefNumberToString(x);
        const std::string got = NumberText(x);
        if (expected != got && ++mismatches < 5)
            ADD_FAILURE() << "bits of " << x << ": " << got << " vs " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(IntegerToString, RadixesAndTheMostNegativeValue) {
    struct Row {
        int32_t value;
        int32_t radix;
        const char* text;
    };
    const Row rows[] = {{255, 16, "ff"},    {-255, 16, "-ff"}, {0, 10, "0"},      {35, 36, "z"},
                        {5, 2, "101"},      {INT32_MIN, 10, "-2147483648"},     {INT32_MIN, 16, "-80000000"},
                        {INT32_MAX, 36, "zik0zj"}};
    ScriptCore s;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char* t = IntegerToString(&s.core, row.value, row.radix);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, row.text);
        PlayerMemory::Free(t);
    }
    EXPECT_EQ(IntegerToString(&s.core, 5, 1), nullptr);
    EXPECT_EQ(IntegerToString(&s.core, 5, 37), nullptr);
}

TEST(ParseNumbers, IntegerAndDecimalRows) {
    struct IntRow {
        const char* text;
        int32_t radix;
        bool whole;
        bool ok;
        int32_t value;
    };
    const IntRow ints[] = {
        {" \t12", 10, true, true, 12}, {"-ff", 16, true, true, -255}, {"12 ", 10, true, false, 0},
        {"12x", 10, false, true, 12},  {"x", 10, false, false, 0},    {"-", 10, false, false, 0},
        {"Zz", 36, true, true, 1295},  {"7", 1, true, false, 0},      {"4294967297", 10, true, true, 1},
        {"99999999999", 10, true, true, static_cast<int32_t>(99999999999ull & 0xFFFFFFFF)},
    };
    for (const IntRow& row : ints) {
        SCOPED_TRACE(row.text);
        int32_t out = -77;
        EXPECT_EQ(ParseInteger(row.text, &out, row.radix, row.whole), row.ok);
        EXPECT_EQ(out, row.ok ? row.value : -77);
    }
    struct DecRow {
        const char* text;
        bool whole;
        bool ok;
        double value;
    };
    const DecRow decs[] = {
        {"1.5", true, true, 1.5},     {"  -2e3", true, true, -2000}, {".5", true, true, 0.5},
        {"5.", true, true, 5},        {"e5", true, false, 0},        {"1e", true, false, 0},
        {"1e", false, true, 1},       {"", true, false, 0},          {"1e99999999999999", true, true, INFINITY},
        {"1e-99999999999", true, true, 0}, {"3x", false, true, 3},
    };
    for (const DecRow& row : decs) {
        SCOPED_TRACE(row.text);
        double out = -77;
        EXPECT_EQ(ParseDecimal(row.text, &out, row.whole), row.ok);
        EXPECT_EQ(out, row.ok ? row.value : -77);
    }
    EXPECT_EQ(ScaleByPowerOfTen(0, 3.5), 3.5);
    EXPECT_EQ(ScaleByPowerOfTen(3, 2), 2000);
    EXPECT_EQ(ScaleByPowerOfTen(-2, 50), 0.5);
}

struct ConversionRow {
    const char* text;
    int32_t version;
    double number;  // NaN compares as NaN
    int32_t boolean;
};

TEST(Conversions, StringsToNumbersAndBooleansByVersion) {
    const ConversionRow rows[] = {
        {"0x1A", 6, 26, 1},   {"-0x1A", 6, NAN, 0}, {"010", 6, 8, 1},  {"08", 6, 8, 1},     {"12 ", 6, NAN, 0},
        {"  12", 6, 12, 1},   {"", 6, NAN, 0},      {"", 7, NAN, 0},   {"0", 6, 0, 0},      {"0", 7, 0, 1},
        {"abc", 6, NAN, 0},   {"abc", 7, NAN, 1},   {"1e3", 8, 1000, 1}, {"-7.5", 5, -7.5, 1},
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " swf " + std::to_string(row.version));
        ScriptCore s(row.version);
        ScriptValue v = s.Text(row.text);
        const double n = ToNumberValue(&s.core, v);
        if (std::isnan(row.number)) {
            EXPECT_TRUE(std::isnan(n));
        } else {
            EXPECT_EQ(n, row.number);
        }
        EXPECT_EQ(ToBooleanValue(&s.core, v), row.boolean);
        v.Release();
    }
}

TEST(Conversions, OtherKindsByVersion) {
    for (int32_t version : {6, 7}) {
        SCOPED_TRACE(version);
        ScriptCore s(version);
        EXPECT_EQ(s.String(ScriptValue::Undefined()), version >= 7 ? "undefined" : "");
        EXPECT_EQ(s.String(ScriptValue::Null()), "null");
        EXPECT_EQ(s.String(ScriptValue::Boolean(true)), "true");
        EXPECT_EQ(std::isnan(ToNumberValue(&s.core, ScriptValue::Undefined())), version >= 7);
        EXPECT_TRUE(std::isnan(ToNumberValue(&s.core, ScriptValue::Null(), true)));
        EXPECT_EQ(ToNumberValue(&s.core, ScriptValue::Boolean(true)), 1);
        EXPECT_STREQ(TypeOfValue(ScriptValue::Undefined()), "undefined");
        EXPECT_STREQ(TypeOfValue(ScriptValue::Null()), "null");
        EXPECT_STREQ(TypeOfValue(ScriptValue::Inline(3)), "number");
        ScriptValue o = s.NewObject();
        EXPECT_STREQ(TypeOfValue(o), "object");
        EXPECT_EQ(s.String(o), "[type Object]");
        EXPECT_EQ(ToBooleanValue(&s.core, o), 1);
        o.Release();
    }
    struct Row {
        double value;
        int32_t expected;
    };
    const Row ints[] = {{4294967297.0, 1}, {-1.5, -1}, {NAN, 0}, {INFINITY, 0}, {2147483648.0, INT32_MIN},
                        {-4294967297.0, -1}, {1e20, 1661992960}};
    ScriptCore s;
    for (const Row& row : ints) {
        SCOPED_TRACE(row.value);
        ScriptValue v = s.Number(row.value);
        EXPECT_EQ(ToInt32Value(&s.core, v), row.expected);
        v.Release();
    }
}

TEST(Conversions, PropertyNamesShareTheNumericEntries) {
    ScriptCore s;
    NameEntry* five = s.Name("5");
    ScriptValue numbers[] = {ScriptValue::Inline(5), s.Number(5.0), s.Text("5")};
    for (ScriptValue& v : numbers) {
        NameEntry* name = ValueToPropertyName(&s.core, v);
        EXPECT_EQ(name, five);
        ReleaseName(name);
        v.Release();
    }
    ScriptValue negative = s.Number(-3);
    NameEntry* minus = ValueToPropertyName(&s.core, negative);
    EXPECT_STREQ(minus->text, "-3");
    EXPECT_TRUE(minus->IsNumeric());
    ReleaseName(minus);
    ScriptValue half = s.Number(2.5);
    NameEntry* text = ValueToPropertyName(&s.core, half);
    EXPECT_STREQ(text->text, "2.5");
    ReleaseName(text);
    negative.Release();
    half.Release();
    ReleaseName(five);
}

void ValueOfSeven(CorePlayer* core, ScriptObject*, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    result->SetNumber(core, 7);
}

TEST(Conversions, EqualityAndLessThanRows) {
    ScriptCore s(7);
    ScriptValue obj = s.NewObject();
    ScriptValue valueOf = s.Function(ValueOfSeven);
    s.Set(obj.ObjectValue(), "valueOf", valueOf);
    ScriptValue one = ScriptValue::Inline(1);
    ScriptValue seven = ScriptValue::Inline(7);
    ScriptValue textOne = s.Text("1");
    ScriptValue textOneZero = s.Text("1.0");
    ScriptValue nan = s.Number(NAN);
    ScriptValue a = s.Text("abc");
    ScriptValue b = s.Text("abd");
    auto eq = [&](const ScriptValue& x, const ScriptValue& y) { return EqualsValues(&s.core, x, x.Kind(), y, y.Kind()); };
    EXPECT_EQ(eq(ScriptValue::Null(), ScriptValue::Undefined()), 1);
    EXPECT_EQ(eq(ScriptValue::Null(), ScriptValue::Inline(0)), 0);
    EXPECT_EQ(eq(ScriptValue::Boolean(true), textOne), 1);
    EXPECT_EQ(eq(one, textOneZero), 1);
    EXPECT_EQ(eq(nan, nan), 0);
    EXPECT_EQ(eq(obj, seven), 1);
    EXPECT_EQ(eq(obj, obj), 1);
    EXPECT_EQ(eq(a, b), 0);
    EXPECT_EQ(LessThanValues(&s.core, a, b), 1);
    EXPECT_EQ(LessThanValues(&s.core, one, nan), -1);
    EXPECT_EQ(LessThanValues(&s.core, one, obj), 1);
    EXPECT_EQ(LessThanValues(&s.core, textOne, seven), 1);
    EXPECT_EQ(LessThanValues(&s.core, a, one), -1);
    for (ScriptValue* v : {&obj, &valueOf, &textOne, &textOneZero, &nan, &a, &b})
        v->Release();
}

TEST(Conversions, StringsByVersion) {
    ScriptCore s;
    const char* text = "a\xC3\xA9z"; // a, e-acute, z
    EXPECT_EQ(StringLength(text, 6, 0, false), 3);
    EXPECT_EQ(StringLength(text, 5, 0, false), 4);
    EXPECT_EQ(StringLength("\x81\x40x", 5, 12, true), 2);
    EXPECT_EQ(StringLength("\x81\x40x", 5, 12, false), 3);
    EXPECT_LT(CompareStrings("a", "b", 6, 0), 0);
    EXPECT_EQ(CompareStrings("\xC3\xA9", "\xC3\xA9", 6, 0), 0);
    EXPECT_EQ(CompareStrings("\xC3\xA9", "\xC3\xA8", 6, 0), 1);
    char* part = Substring(&s.core, text, 1, 5, 6, 0, false);
    EXPECT_STREQ(part, "\xC3\xA9z");
    PlayerMemory::Free(part);
    part = Substring(&s.core, text, -4, 1, 5, 0, false);
    EXPECT_STREQ(part, "a");
    PlayerMemory::Free(part);
    part = Substring(&s.core, text, 9, 2, 6, 0, false);
    EXPECT_STREQ(part, "");
    PlayerMemory::Free(part);
}

} // namespace

namespace {

TEST(Conversions, NumberParsingSurvivesMutatedText) {
    const std::vector<std::vector<uint8_t>> seeds = {
        {'0', 'x', '1', 'A'}, {' ', '-', '1', '2', '.', '5', 'e', '-', '3'}, {'0', '7', '7', '7'},
        {'1', 'e', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'}, {'z', 'Z', '9'}};
    VeskTest::RunSeededMutations(VeskFuzzParseNumber, seeds, 2000, 0xC0FFEE);
}

} // namespace
