#include "engine/propertyconversion.h"
#include "engine/propertytype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(PropertyConversion, NumbersConvertByTheSourceSignedness) {
    struct Case {
        const char* what;
        uint32_t from, to;
        uint64_t source;
        uint64_t expected;
    };
    const float minusTwoPointSeven = -2.7f;
    uint32_t floatBits;
    std::memcpy(&floatBits, &minusTwoPointSeven, 4);
    const Case cases[] = {
        {"s8 sign-extends", kTypeS8, kTypeS32, 0xFE, 0xFFFFFFFE},
        {"u8 zero-extends", kTypeU8, kTypeS32, 0xFE, 0xFE},
        {"s32 to s64 sign-extends", kTypeS32, kTypeS64, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull},
        {"u32 to u64 zero-extends", kTypeU32, kTypeU64, 0xFFFFFFFF, 0xFFFFFFFF},
        {"s64 cut to u16", kTypeS64, kTypeU16, 0x123456789ABCull, 0x9ABC},
        {"bool from nonzero", kTypeS32, kTypeBool, 7, 1},
        {"float truncates toward zero", kTypeFloat, kTypeS32, floatBits, 0xFFFFFFFE},
        {"enum takes 32 bits", kTypeU16, kTypeEnum, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t out = 0;
        ASSERT_TRUE(PropertyConversion::CanConvert(c.from, c.to));
        ASSERT_TRUE(PropertyConversion::ConvertValue(c.from, c.to, &c.source, &out));
        EXPECT_EQ(out, c.expected);
    }
    const float nan = std::nanf("");
    int32_t indefinite = 0;
    ASSERT_TRUE(PropertyConversion::ConvertValue(kTypeFloat, kTypeS32, &nan, &indefinite));
    EXPECT_EQ(uint32_t(indefinite), 0x80000000u);
    uint8_t truth = 0;
    ASSERT_TRUE(PropertyConversion::ConvertValue(kTypeFloat, kTypeBool, &nan, &truth));
    EXPECT_EQ(truth, 1);
    const uint32_t u = 3000000000u;
    float f = 0;
    ASSERT_TRUE(PropertyConversion::ConvertValue(kTypeU32, kTypeFloat, &u, &f));
    EXPECT_EQ(f, 3000000000.0f);

    const float v2[2] = {1, 2};
    float v4[4] = {9, 9, 9, 9};
    ASSERT_TRUE(PropertyConversion::ConvertValue(kTypeVector2, kTypeVector4, v2, v4));
    EXPECT_EQ(v4[1], 2);
    EXPECT_EQ(v4[2], 0);
    EXPECT_EQ(v4[3], 0);

    const uint32_t unsupported[][2] = {{kTypeChar, kTypeS32}, {kTypeEnum, kTypeS32}, {kTypeString, kTypeU32},
                                       {kTypeFloat, kTypeVector2}, {kTypeMatrix33, kTypeMatrix44}};
    for (const auto& pair : unsupported) {
        uint64_t out = 5;
        EXPECT_FALSE(PropertyConversion::CanConvert(pair[0], pair[1]));
        EXPECT_FALSE(PropertyConversion::ConvertValue(pair[0], pair[1], &out, &out));
        EXPECT_EQ(out, 5u);
    }
}
