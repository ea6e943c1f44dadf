#include "engine/object/proptestclasses.h"

#include "engine/object/propertyaccessor.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Subject {
    int32_t plain = 0;
    uint32_t bits = 0;
    String name;
    float fixed[3] = {};
    SmallArray<float> list;
    int32_t viaSetter = 0;
    IndirectHolder holder{};
    Leaf* embeddedAddressProbe = nullptr;
};

int32_t g_setterCalls = 0;
int32_t g_lastIndex = 0;
float g_lastElement = 0;
uint32_t g_changedID = 0;
int32_t g_changes = 0;

void SetTimesTen(Object* object, const void* value) {
    ++g_setterCalls;
    reinterpret_cast<Subject*>(object)->viaSetter = *static_cast<const int32_t*>(value) * 10;
}
void GetPlusOne(const Object* object, void* value) {
    *static_cast<int32_t*>(value) = reinterpret_cast<const Subject*>(object)->viaSetter + 1;
}
void SetElement(Object*, const void* value) {
    ++g_setterCalls;
    g_lastIndex = -99;
    g_lastElement = *static_cast<const float*>(value);
}
void SetIndexedElement(Object*, int32_t index, const void* value) {
    ++g_setterCalls;
    g_lastIndex = index;
    g_lastElement = *static_cast<const float*>(value);
}
void OnChange(void*, uint32_t id) {
    g_changedID = id;
    ++g_changes;
}

PropertyDescriptor Describe(uint32_t id, uint32_t typeWord, size_t offset, uint32_t flags = 0) {
    PropertyDescriptor d{};
    d.flags = flags;
    d.propertyID = id;
    d.typeWord = typeWord;
    d.location = PropertyDescriptor::MakeLocation(uint32_t(offset));
    d.Prepare();
    return d;
}

class Accessors : public ::testing::Test {
protected:
    void SetUp() override {
        g_setterCalls = g_changes = 0;
        g_changedID = 0;
    }
    Subject subject;
};

TEST_F(Accessors, DirectAndDescriptorModes) {
    PropertyDescriptor plain = Describe(1, PropertyDescriptor::MakeTypeWord(kTypeS32), offsetof(Subject, plain));
    PropertyAccessor direct(&subject, &plain);
    EXPECT_TRUE(direct.IsDirect());
    EXPECT_EQ(direct.GetValueSize(), 4u);
    const int32_t seven = 7;
    direct.SetValue(&seven, -1, true);
    int32_t out = 0;
    direct.GetValue(&out, -1, true);
    EXPECT_EQ(subject.plain, 7);
    EXPECT_EQ(out, 7);

    PropertyDescriptor set = Describe(2, PropertyDescriptor::MakeTypeWord(kTypeS32), offsetof(Subject, viaSetter));
    set.setter = &SetTimesTen;
    set.getter = &GetPlusOne;
    PropertyAccessor accessor(&subject, &set);
    EXPECT_FALSE(accessor.IsDirect());
    // The setter flag clear: the member is written, the setter not called.
    accessor.SetValue(&seven, -1, false);
    EXPECT_EQ(subject.viaSetter, 7);
    EXPECT_EQ(g_setterCalls, 0);
    accessor.SetValue(&seven, -1, true);
    EXPECT_EQ(subject.viaSetter, 70);
    EXPECT_EQ(g_setterCalls, 1);
    accessor.GetValue(&out, -1, true);
    EXPECT_EQ(out, 71);
    accessor.GetValue(&out, -1, false);
    EXPECT_EQ(out, 70);
}

TEST_F(Accessors, BitFieldsKeepTheirNeighbours) {
    // 3 bits at bit 4 of a 4-byte unit, declared signed.
    PropertyDescriptor field = Describe(3, PropertyDescriptor::MakeBitFieldTypeWord(kTypeS32, 3, 2),
                                        offsetof(Subject, bits));
    field.location |= 4u << PropertyDescriptor::kLocBitIndexShift;
    subject.bits = 0xF000000Fu;
    PropertyAccessor accessor(&subject, &field);
    EXPECT_FALSE(accessor.IsDirect());
    const int32_t thirteen = 13;
    accessor.SetValue(&thirteen, -1, true);
    EXPECT_EQ(subject.bits, 0xF000000Fu | (5u << 4));
    int32_t out = -1;
    accessor.GetValue(&out, -1, true);
    EXPECT_EQ(out, 5);
}

TEST_F(Accessors, TextsArraysAndEmbeddedObjects) {
    PropertyDescriptor name = Describe(4, PropertyDescriptor::MakeTypeWord(kTypeString), offsetof(Subject, name));
    subject.name.Assign("keep");
    const char* text = subject.name.Data();
    PropertyAccessor(&subject, &name).SetValue(&subject.name, -1, true);
    EXPECT_EQ(subject.name.Data(), text);
    String other("new");
    PropertyAccessor(&subject, &name).SetValue(&other, -1, true);
    EXPECT_STREQ(subject.name.CStr(), "new");

    PropertyDescriptor fixed = Describe(5, PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeFloat, 3),
                                        offsetof(Subject, fixed));
    const float two = 2.0f;
    PropertyAccessor(&subject, &fixed).SetValue(&two, 2, true);
    EXPECT_EQ(subject.fixed[2], 2.0f);

    PropertyDescriptor list = Describe(6, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeFloat),
                                       offsetof(Subject, list));
    SmallArray<float> source;
    source.PushBack(1.0f);
    source.PushBack(3.0f);
    PropertyAccessor lists(&subject, &list);
    lists.SetValue(&source, -1, true);
    ASSERT_EQ(subject.list.GetSize(), 2u);
    EXPECT_EQ(lists.GetArrayData(), subject.list.GetData());
    lists.SetValue(&two, 1, true);
    EXPECT_EQ(subject.list[1], 2.0f);
    float element = 0;
    lists.GetValue(&element, 0, true);
    EXPECT_EQ(element, 1.0f);

    // With a setter: -2 hands one element over without an index; others pass it.
    list.setter = &SetElement;
    PropertyAccessor(&subject, &list).SetValue(&two, -2, true);
    EXPECT_EQ(g_lastIndex, -99);
    EXPECT_EQ(g_lastElement, 2.0f);
    list.setter = reinterpret_cast<PropertyDescriptor::Setter>(reinterpret_cast<void (*)()>(&SetIndexedElement));
    PropertyAccessor(&subject, &list).SetValue(&two, 1, true);
    EXPECT_EQ(g_lastIndex, 1);
    EXPECT_EQ(g_setterCalls, 2);

    // An embedded object yields its address.
    PropertyDescriptor embedded = Describe(7, PropertyDescriptor::MakeTypeWord(kTypeObject), offsetof(Subject, plain));
    void* address = nullptr;
    PropertyAccessor(&subject, &embedded).GetValue(&address, -1, true);
    EXPECT_EQ(address, &subject.plain);
}

TEST_F(Accessors, IndirectWritesCallTheChangeHandlerOnce) {
    alignas(8) int32_t block[4] = {};
    subject.holder.block = block;
    subject.holder.handler = &OnChange;
    PropertyDescriptor indirect = Describe(0xABCD, PropertyDescriptor::MakeTypeWord(kTypeS32),
                                           offsetof(Subject, holder), PropertyDescriptor::kIndirect);
    indirect.location |= 8u << PropertyDescriptor::kLocBitIndexShift; // inner offset 8
    PropertyAccessor accessor(&subject, &indirect);
    EXPECT_FALSE(accessor.IsDirect());
    const int32_t value = 33;
    accessor.SetValue(&value, -1, true);
    EXPECT_EQ(block[2], 33);
    EXPECT_EQ(g_changes, 1);
    EXPECT_EQ(g_changedID, 0xABCDu);
}

} // namespace
