#include "vesk/support/scriptharness.h"

#include "vesk/script/numbertools.h"
#include "vesk/script/operators.h"
#include "vesk/script/scriptrandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

// Operand notation: i:N inline integer, d:X double, s:TEXT string, u undefined,
// null, t/f booleans. Results print as kind:text.
ScriptValue MakeOperand(ScriptCore& s, const std::string& text) {
    if (text == "u")
        return ScriptValue::Undefined();
    if (text == "null")
        return ScriptValue::Null();
    if (text == "t" || text == "f")
        return ScriptValue::Boolean(text == "t");
    if (text.rfind("s:", 0) == 0)
        return s.Text(text.c_str() + 2);
    return s.Number(std::stod(text.substr(2)));
}

std::string Describe(ScriptCore& s, const ScriptValue& v) {
    switch (v.Kind()) {
    case ScriptValue::kInteger:
        return "i:" + s.String(v);
    case ScriptValue::kNumber:
        return "d:" + s.String(v);
    case ScriptValue::kString:
        return "s:" + s.String(v);
    case ScriptValue::kBoolean:
        return v.BooleanValue() ? "t" : "f";
    case ScriptValue::kNull:
        return "null";
    case ScriptValue::kUndefined:
        return "u";
    default:
        return "?";
    }
}

struct OperatorRow {
    const char* name;
    bool (*op)(CorePlayer*);
    std::vector<std::string> operands;
    int32_t version;
    const char* result;
};

TEST(Operators, TableOfOperandsVersionsAndResults) {
    const OperatorRow rows[] = {
        {"divide", Operators::Divide, {"i:7", "i:0"}, 8, "d:Infinity"},
        {"divide", Operators::Divide, {"d:-7", "i:0"}, 8, "d:-Infinity"},
        {"divide", Operators::Divide, {"i:0", "i:0"}, 8, "d:NaN"},
        {"divide", Operators::Divide, {"i:6", "i:3"}, 8, "i:2"},
        {"modulo", Operators::Modulo, {"i:7", "i:0"}, 8, "d:NaN"},
        {"modulo", Operators::Modulo, {"d:-7", "i:3"}, 8, "d:-1"},
        {"multiply", Operators::Multiply, {"i:100000", "i:100000"}, 8, "d:10000000000"},
        {"subtract", Operators::Subtract, {"i:3", "i:5"}, 8, "d:-2"},
        {"add", Operators::Add, {"i:268435455", "i:1"}, 8, "d:268435456"},
        {"add", Operators::Add, {"u", "i:1"}, 6, "i:1"},
        {"add", Operators::Add, {"u", "i:1"}, 7, "d:NaN"},
        {"add", Operators::Add, {"s:2", "s:3"}, 8, "i:5"},
        {"add2", Operators::Add2, {"s:1", "i:2"}, 8, "s:12"},
        {"add2", Operators::Add2, {"i:1", "i:2"}, 8, "i:3"},
        {"add2", Operators::Add2, {"d:0.5", "i:2"}, 8, "d:2.5"},
        {"add2", Operators::Add2, {"t", "i:2"}, 8, "i:3"},
        {"increment", Operators::Increment, {"i:268435455"}, 8, "d:268435456"},
        {"decrement", Operators::Decrement, {"i:0"}, 8, "d:-1"},
        {"decrement", Operators::Decrement, {"s:5"}, 8, "i:4"},
        {"less2", Operators::Less2, {"d:NaN", "i:1"}, 8, "u"},
        {"less2", Operators::Less2, {"s:abc", "s:abd"}, 8, "t"},
        {"greater", Operators::Greater, {"i:2", "i:1"}, 8, "t"},
        {"less", Operators::Less, {"d:NaN", "i:1"}, 8, "f"},
        {"equals", Operators::Equals, {"s:1", "i:1"}, 8, "t"},
        {"equals2", Operators::Equals2, {"i:1", "s:1.0"}, 8, "t"},
        {"equals2", Operators::Equals2, {"null", "u"}, 8, "t"},
        {"equals2", Operators::Equals2, {"d:NaN", "d:NaN"}, 8, "f"},
        {"strictequals", Operators::StrictEquals, {"null", "u"}, 8, "f"},
        {"strictequals", Operators::StrictEquals, {"i:1", "s:1"}, 8, "f"},
        {"strictequals", Operators::StrictEquals, {"s:a", "s:a"}, 8, "t"},
        {"and", Operators::And, {"i:1", "s:0"}, 6, "f"},
        {"and", Operators::And, {"i:1", "s:0"}, 7, "t"},
        {"or", Operators::Or, {"i:0", "u"}, 8, "f"},
        {"not", Operators::Not, {"s:"}, 8, "t"},
        {"bitandsigned", Operators::BitAnd, {"d:-1", "i:255"}, 8, "i:255"},
        {"bitor", Operators::BitOr, {"d:4294967296", "i:3"}, 8, "i:3"},
        {"bitxor", Operators::BitXor, {"d:NaN", "i:5"}, 8, "i:5"},
        {"urshift", Operators::BitURShift, {"d:-1", "i:0"}, 8, "d:4294967295"},
        {"lshift", Operators::BitLShift, {"i:1", "i:33"}, 8, "i:2"},
        {"rshift", Operators::BitRShift, {"d:-8", "i:1"}, 8, "d:-4"},
        {"lshift", Operators::BitLShift, {"i:1", "i:31"}, 8, "d:-2147483648"},
        {"tointeger", Operators::ToInteger, {"d:-1.5"}, 8, "d:-1"},
        {"tointeger", Operators::ToInteger, {"d:4294967297"}, 8, "i:1"},
        {"tonumber", Operators::ToNumber, {"s:0x10"}, 8, "i:16"},
        {"tostring", Operators::ToString, {"d:0.1"}, 8, "s:0.1"},
        {"typeof", Operators::TypeOf, {"null"}, 8, "s:null"},
        {"stringequals", Operators::StringEquals, {"i:1", "s:1"}, 8, "t"},
        {"stringless", Operators::StringLess, {"s:b", "s:ab"}, 8, "f"},
        {"stringgreater", Operators::StringGreater, {"s:b", "s:ab"}, 8, "t"},
        {"stringadd", Operators::StringAdd, {"s:a", "i:1"}, 8, "s:a1"},
        {"stringlength", Operators::StringLength, {"s:a\xC3\xA9\xE2\x82\xAC"}, 5, "i:3"},
        {"stringextract", Operators::StringExtract, {"s:abc", "i:0", "i:5"}, 8, "s:abc"},
        {"stringextract", Operators::StringExtract, {"s:abc", "i:3", "i:1"}, 8, "s:c"},
        {"stringextract", Operators::StringExtract, {"s:a\xC3\xA9z", "i:2", "i:1"}, 5, "s:\xC3\xA9"},
        {"stringextract", Operators::StringExtract, {"s:abc", "d:NaN", "d:1e300"}, 8, "s:abc"},
        {"stringextract", Operators::StringExtract, {"s:abc", "d:-1e300", "d:-5"}, 8, "s:abc"},
        {"chartoascii", Operators::CharToAscii, {"s:\xE2\x82\xAC"}, 8, "i:8364"},
        {"chartoascii", Operators::CharToAscii, {"s:"}, 8, "i:0"},
        {"asciitochar", Operators::AsciiToChar, {"i:8364"}, 8, "s:\xE2\x82\xAC"},
        {"asciitochar", Operators::AsciiToChar, {"i:0"}, 8, "s:"},
        {"asciitochar", Operators::AsciiToChar, {"d:NaN"}, 8, "s:"},
        {"asciitochar", Operators::AsciiToChar, {"d:65601"}, 8, "s:A"},
        {"random", Operators::RandomNumber, {"i:0"}, 8, "i:0"},
        {"random", Operators::RandomNumber, {"d:-5"}, 8, "i:0"},
        {"random", Operators::RandomNumber, {"i:1"}, 8, "i:0"},
    };
    for (const OperatorRow& row : rows) {
        std::string trace = std::string(row.name) + " swf " + std::to_string(row.version);
        for (const std::string& o : row.operands)
            trace += " " + o;
        SCOPED_TRACE(trace);
        ScriptCore s(row.version);
        for (const std::string& o : row.operands)
            ASSERT_EQ(s.core.valueStack.PushWord(MakeOperand(s, o)), 1);
        ASSERT_TRUE(row.op(&s.core));
        ASSERT_EQ(s.core.valueStack.Count(), 1u);
        ScriptValue result{};
        s.core.valueStack.Pop(&result);
        EXPECT_EQ(Describe(s, result), row.result);
        result.Release();
    }
}

TEST(Operators, RandomGeneratorGoldenTableForSeedOne) {
    ScriptRandom random;
    random.Seed(1);
    const int32_t golden[10] = {1745237431, 762975995, 499981080, 1083712695, 983291576,
                                1948753492, 1566934074, 1836376921, 1909628954, 266118298};
    for (int32_t expected : golden)
        EXPECT_EQ(random.Next(), expected);
    ScriptCore s;
    s.core.SeedRandom(1);
    EXPECT_EQ(s.core.random.Below(1000), 1745237431 % 1000);
    EXPECT_EQ(s.core.random.Below(0), 0);
    EXPECT_EQ(s.core.random.Below(-3), 0);
}

TEST(Operators, NumberHelpers) {
    EXPECT_EQ(NumberTools::InfinitySign(INFINITY), 1);
    EXPECT_EQ(NumberTools::InfinitySign(-INFINITY), -1);
    EXPECT_EQ(NumberTools::InfinitySign(3), 0);
    EXPECT_FALSE(NumberTools::SameNumber(NAN, NAN));
    EXPECT_TRUE(NumberTools::SameNumber(INFINITY, INFINITY));
    EXPECT_EQ(NumberTools::TruncateNumber(-2.5), -2);
    EXPECT_EQ(NumberTools::RoundHalfUp(-2.5), -2);
    EXPECT_EQ(NumberTools::SaturateToInt32(NAN), 0);
    EXPECT_EQ(NumberTools::SaturateToInt32(1e20), INT32_MAX);
    EXPECT_EQ(NumberTools::SaturateToInt32(-1e20), INT32_MIN);
    double nan = NumberTools::NotANumber();
    uint64_t bits = 0;
    std::memcpy(&bits, &nan, sizeof(bits));
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
    EXPECT_TRUE(NumberTools::IsHexText("-0x1"));
    EXPECT_TRUE(NumberTools::IsOctalText("017"));
    EXPECT_FALSE(NumberTools::IsOctalText("018"));
}

} // namespace
