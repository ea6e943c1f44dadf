#include "engine/object/proptestclasses.h"

#include "engine/object/objecttestclasses.h"

#include "engine/object/classdescriptor.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/propertyconversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace PropertyConversion;

TEST(PropertyConversionTests, EnumIndexLookups) {
    EXPECT_EQ(EnumIndexOfValue(&kAnimalMood, 1), 1);
    EXPECT_EQ(EnumIndexOfValue(&kAnimalMood, 5), -1);
    EXPECT_EQ(EnumIndexOfNameID(&kAnimalMood, Crc32::HashString("Calm")), 0);
    EXPECT_EQ(EnumIndexOfNameID(&kAnimalMood, Crc32::HashString("Sleepy")), -1);
    EXPECT_EQ(EnumIndexOfValue(nullptr, 0), -1);
}

TEST(PropertyConversionTests, NumbersConvertBetweenNumericTypes) {
    struct Case {
        uint32_t from, to;
        uint64_t in;
        uint64_t out;
    };
    const float pi = 3.75f, negative = -2.5f;
    uint32_t piBits, negativeBits;
    std::memcpy(&piBits, &pi, 4);
    std::memcpy(&negativeBits, &negative, 4);
    const float five = 5.0f;
    uint32_t fiveBits;
    std::memcpy(&fiveBits, &five, 4);
    const Case cases[] = {
        {kTypeFloat, kTypeS32, piBits, 3},
        {kTypeFloat, kTypeS16, negativeBits, 0xFFFE},
        {kTypeU8, kTypeFloat, 5, fiveBits},
        {kTypeS8, kTypeS32, 0xFF, 0xFFFFFFFF},
        {kTypeU32, kTypeU8, 0x1234, 0x34},
        {kTypeS32, kTypeBool, 7, 1},
        {kTypeEnum, kTypeU64, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 100 + c.to);
        alignas(8) uint64_t value = c.in;
        EXPECT_TRUE(IsConvertible(c.from, c.to));
        ASSERT_TRUE(ConvertValue(c.from, c.to, &value, {0, c.to << 16}));
        EXPECT_EQ(value, c.out);
    }
    alignas(8) uint64_t value = 42;
    EXPECT_FALSE(IsConvertible(kTypeS32, kTypeString));
    EXPECT_FALSE(ConvertValue(kTypeS32, kTypeHandle, &value, {0, 0}));
    EXPECT_EQ(value, 42u);
}

TEST(PropertyConversionTests, LinksConvertBetweenPointerAndHandleKinds) {
    StartPropertyTestModel();
    {
        Leaf* leaf = static_cast<Leaf*>(ObjectManager::Get()->CreateObject(Leaf::kClassID, 0x4400, nullptr));
        alignas(8) uint8_t value[sizeof(Handle)];
        *reinterpret_cast<ManagedObject**>(value) = leaf;
        ASSERT_TRUE(ConvertValue(kTypeObjectPtr, kTypeHandle, value, {Leaf::kClassID, kTypeHandle << 16}));
        EXPECT_EQ(reinterpret_cast<Handle*>(value)->GetRaw(), leaf);
        ASSERT_TRUE(ConvertValue(kTypeHandle, kTypeBaseObjectPtr, value, {Leaf::kClassID, kTypeBaseObjectPtr << 16}));
        EXPECT_EQ(*reinterpret_cast<ManagedObject**>(value), leaf);
        Object::Delete(leaf);
    }
    StopPropertyTestModel();
}

} // namespace
