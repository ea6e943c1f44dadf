#include "engine/object/proptestclasses.h"

#include "engine/object/objecttestclasses.h"

#include "engine/object/classmanager.h"
#include "engine/object/genericobject.h"
#include "engine/object/handlemanager.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/object/propertydescriptor.h"
#include "engine/object/typeword.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ObjectTesting::Word;

class PropertyTypes : public ::testing::Test {
protected:
    void SetUp() override { StartPropertyTestModel(); }
    void TearDown() override { StopPropertyTestModel(); }
};

TEST_F(PropertyTypes, NamesOfTypesClassesAndArrays) {
    struct Case {
        PropertyTypeInfo info;
        const char* name;
    };
    const Case cases[] = {
        {{Leaf::kClassID, Word(kTypeHandle)}, "Handle<Leaf>"},
        {{0x1234, Word(kTypeHandle)}, "Handle<ClassID(0x1234)>"},
        {{Leaf::kClassID, Word(kTypeSloppyHandle)}, "Handle<Leaf>"},
        {{Leaf::kClassID, Word(kTypeReference)}, "Reference<Leaf>"},
        {{Leaf::kClassID, Word(kTypeObjectPtr)}, "Leaf*"},
        {{0xABC, Word(kTypeBaseObject)}, "ClassID(0xabc)"},
        {{0, Word(kTypeEnum)}, "Enum"},
        {{0, Word(kTypeMatrix33)}, "zefMatrix33"},
        {{0, Word(kTypeStaticArray, kTypeFloat, 4)}, "zefFloat[4]"},
        {{Leaf::kClassID, Word(kTypeSmallArray, kTypeReference)}, "Reference<Leaf>[]"},
        {{0, Word(kTypeBigArray, kTypeU8)}, "zefU8[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        PropertyTypeName::GetFullTypeName(c.info, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.name);
    }
    char small[6];
    PropertyTypeName::GetFullTypeName({Leaf::kClassID, Word(kTypeHandle)}, small, sizeof(small));
    EXPECT_STREQ(small, "Handl");
    char tiny[9];
    PropertyTypeName::GetFullTypeName({0, Word(kTypeStaticArray, kTypeFloat, 4)}, tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "zefFloat");
}

TEST_F(PropertyTypes, NativeSizesAlignmentsAndComponents) {
    struct Case {
        PropertyTypeInfo info;
        int32_t size;
        int32_t alignment;
    };
    const Case cases[] = {
        {{0, Word(kTypeStaticArray, kTypeVector3, 3)}, 36, 4},
        {{0xDEAD, Word(kTypeStaticArray, kTypeObject, 2)}, -1, 255},
        {{0, Word(kTypeBigArray, kTypeU8)}, 16, 1},
        {{0, Word(kTypeSmallArray, kTypeVector4)}, 16, 16},
        {{Leaf::kClassID, Word(kTypeHandle)}, 8, 8},
        {{0, Word(kTypeString)}, 8, 8},
        {{0, Word(kTypeObjectID)}, 4, 4},
        {{Rect::kClassID, Word(kTypeBaseObject)}, int32_t(sizeof(Rect)), int32_t(alignof(Rect))},
        {{Leaf::kClassID, Word(kTypeHandle) | PropertyTypeInfo::kGenericValue}, int32_t(sizeof(GenericObject)),
         int32_t(alignof(GenericObject))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.typeWord);
        EXPECT_EQ(c.info.GetSize(), c.size);
        EXPECT_EQ(c.info.GetAlignment(), c.alignment);
    }
    // Stored sizes stay those of the file format.
    EXPECT_EQ((PropertyTypeInfo{0, Word(kTypeHandle)}.GetStoredSize()), 4);

    uint32_t size = 0, count = 0;
    EXPECT_TRUE((PropertyTypeInfo{0, Word(kTypeSmallArray, kTypeMatrix33)}.GetComponents(&size, &count)));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(count, 9u);
    EXPECT_FALSE((PropertyTypeInfo{0, Word(kTypeSmallArray, kTypeObject)}.GetComponents(&size, &count)));

    EXPECT_TRUE((PropertyTypeInfo{Leaf::kClassID, Word(kTypeSmallArray, kTypeHandle)}.AreClassesRegistered()));
    EXPECT_FALSE((PropertyTypeInfo{0x77, Word(kTypeSmallArray, kTypeHandle)}.AreClassesRegistered()));
    EXPECT_TRUE((PropertyTypeInfo{0x77, Word(kTypeFloat)}.AreClassesRegistered()));
}

TEST(PropertyTypeTests, ObjectAndBaseObjectBits) {
    constexpr uint32_t kPacked = PropertyTypeInfo::kBitFieldBit;
    struct Case {
        uint32_t word;
        bool object, baseObject;
    };
    const Case cases[] = {
        {Word(kTypeObjectPtr) | kPacked, true, false},
        {Word(kTypeSmallArray, kTypeObject), true, false},
        {Word(kTypeSmallArray, kTypeObject) | kPacked, false, false},
        {Word(kTypeU32, 21) | kPacked, false, false},
        {Word(kTypeBaseObject), false, true},
        {Word(kTypeBigArray, kTypeBaseObjectPtr), false, true},
        {Word(kTypeHandle), false, false},
        {Word(kTypeReference), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const PropertyTypeInfo info{0x55, c.word};
        EXPECT_EQ(info.IsObject(), c.object);
        EXPECT_EQ(info.IsBaseObject(), c.baseObject);
    }
}

TEST(PropertyTypeTests, TypedBlockResetAndMemberAddress) {
    TypedBlock block;
    block.SetOwnerOffset(0x123);
    block.Reset();
    EXPECT_EQ(block.GetOwnerOffset(), 0u);
    EXPECT_EQ(block.GetLayout(), nullptr);
    alignas(16) uint8_t values[2048] = {};
    *block.GetDataWord() = values;
    PropertyDescriptor d{};
    d.location = 0xFFFFu << 5 | 0xFFFC0000u | 0x1F;
    EXPECT_EQ(PropertyAccess::GetMemberAddress(block, &d), values + 2047);
    *block.GetDataWord() = nullptr;
}

TEST_F(PropertyTypes, ValuesAreBuiltCopiedAndDestroyedByType) {
    alignas(16) uint8_t matrix[64];
    std::memset(matrix, 0xCC, sizeof(matrix));
    PropertyTypeInfo{0, Word(kTypeMatrix44)}.ConstructValue(matrix);
    for (uint8_t b : matrix)
        ASSERT_EQ(b, 0);

    // Handles hold the null container until assigned; copies count.
    HandleContainer* null = HandleValue::NullContainer();
    const int32_t before = null->referenceCount.load();
    const PropertyTypeInfo handleType{Leaf::kClassID, Word(kTypeHandle)};
    alignas(Handle) uint8_t a[sizeof(Handle)], b[sizeof(Handle)];
    handleType.ConstructValue(a);
    handleType.ConstructValue(b);
    EXPECT_EQ(reinterpret_cast<Handle*>(a)->GetContainer(), null);
    EXPECT_EQ(null->referenceCount.load(), before + 2);
    Leaf* leaf = static_cast<Leaf*>(ObjectManager::Get()->CreateObject(Leaf::kClassID, 9100, nullptr));
    Reference keepAlive;
    keepAlive.Acquire(9100, nullptr);
    reinterpret_cast<Handle*>(a)->Acquire(9100, nullptr);
    handleType.CopyValue(a, b);
    EXPECT_EQ(reinterpret_cast<Handle*>(b)->GetRaw(), leaf);
    handleType.DestroyValue(a);
    handleType.DestroyValue(b);
    EXPECT_EQ(null->referenceCount.load(), before);

    // A generic handle value is a GenericObject in place, never a container.
    const PropertyTypeInfo generic{0x4242, Word(kTypeHandle) | PropertyTypeInfo::kGenericValue};
    alignas(GenericObject) uint8_t g1[sizeof(GenericObject)], g2[sizeof(GenericObject)];
    generic.ConstructValue(g1);
    generic.ConstructValue(g2);
    reinterpret_cast<GenericObject*>(g1)->ObjectClassID = 0x4242;
    reinterpret_cast<GenericObject*>(g1)->FatherID = 17;
    generic.CopyValue(g1, g2);
    EXPECT_EQ(reinterpret_cast<GenericObject*>(g2)->ObjectClassID, 0x4242u);
    EXPECT_EQ(reinterpret_cast<GenericObject*>(g2)->FatherID, 17u);
    generic.DestroyValue(g1);
    generic.DestroyValue(g2);
    EXPECT_EQ(null->referenceCount.load(), before);

    // Strings: copy owns its text; destroy frees and leaves null.
    const PropertyTypeInfo text{0, Word(kTypeString)};
    String s1("hello"), s2;
    text.CopyValue(&s1, &s2);
    EXPECT_STREQ(s2.CStr(), "hello");
    EXPECT_NE(s1.Data(), s2.Data());
    text.DestroyValue(&s2);
    EXPECT_EQ(s2.Data(), nullptr);

    // An owned pointer is deleted only by ReleaseOwnedPointers.
    const int32_t live = Leaf::s_live.load();
    ManagedObject* owned = ObjectManager::Get()->CreateObject(Leaf::kClassID, 0, nullptr);
    const PropertyTypeInfo pointer{Leaf::kClassID, Word(kTypeObjectPtr)};
    pointer.DestroyValue(&owned);
    EXPECT_EQ(Leaf::s_live.load(), live + 1);
    pointer.ReleaseOwnedPointers(&owned);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(Leaf::s_live.load(), live);

    // Detaching a reference leaves it on the null container.
    Reference reference;
    reference.Acquire(9100, nullptr);
    PropertyTypeInfo{Leaf::kClassID, Word(kTypeReference)}.DetachValue(&reference);
    EXPECT_TRUE(reference.IsNull());
    EXPECT_EQ(keepAlive.GetRaw(), leaf);
    keepAlive.Release();
}

TEST_F(PropertyTypes, EmbeddedObjectCopyRunsTheSourceClone) {
    const PropertyTypeInfo type{Leaf::kClassID, Word(kTypeObject)};
    alignas(Leaf) uint8_t a[sizeof(Leaf)], b[sizeof(Leaf)];
    const int32_t live = Leaf::s_live.load();
    type.ConstructValue(a);
    type.ConstructValue(b);
    EXPECT_EQ(Leaf::s_live.load(), live + 2);
    reinterpret_cast<Leaf*>(a)->value = 77;
    type.CopyValue(a, b);
    EXPECT_EQ(reinterpret_cast<Leaf*>(b)->value, 77);
    type.DestroyValue(a);
    type.DestroyValue(b);
    EXPECT_EQ(Leaf::s_live.load(), live);
}

// Array views over each element kind: counts and container counts stay balanced.
TEST_F(PropertyTypes, ArrayAccessorOperationsPerElementKind) {
    HandleContainer* null = HandleValue::NullContainer();
    {
        SmallArray<void> handles;
        const PropertyTypeInfo type{Leaf::kClassID, Word(kTypeSmallArray, kTypeHandle)};
        PropertyArrayAccessor view(&handles, type, false);
        const int32_t before = null->referenceCount.load();
        ASSERT_TRUE(view.Resize(3));
        EXPECT_EQ(view.Count(), 3u);
        EXPECT_EQ(null->referenceCount.load(), before + 3);
        EXPECT_EQ(view.InsertAt(10), 3);
        EXPECT_EQ(view.Count(), 4u);
        view.RemoveAt(0);
        EXPECT_EQ(null->referenceCount.load(), before + 3);
        view.Clear();
        EXPECT_EQ(null->referenceCount.load(), before);
        EXPECT_EQ(handles.GetData(), nullptr);
    }
    {
        const uint32_t bindings = null->GetBindingCount();
        BigArray<void> references;
        PropertyArrayAccessor view(&references, {Leaf::kClassID, Word(kTypeBigArray, kTypeReference)}, false);
        ASSERT_TRUE(view.Resize(5));
        EXPECT_EQ(null->GetBindingCount(), bindings + 5);
        ASSERT_TRUE(view.Resize(2));
        EXPECT_EQ(null->GetBindingCount(), bindings + 2);
        view.Clear();
        EXPECT_EQ(null->GetBindingCount(), bindings);
    }
    {
        SmallArray<void> texts;
        PropertyArrayAccessor view(&texts, {0, Word(kTypeSmallArray, kTypeString)}, false);
        ASSERT_TRUE(view.Resize(3));
        static_cast<String*>(view.ElementAddress(0))->Assign("a");
        static_cast<String*>(view.ElementAddress(2))->Assign("c");
        view.Swap(0, 2);
        EXPECT_STREQ(static_cast<String*>(view.ElementAddress(0))->CStr(), "c");
        SmallArray<void> copy;
        PropertyArrayAccessor to(&copy, {0, Word(kTypeSmallArray, kTypeString)}, false);
        ASSERT_TRUE(to.Assign(view));
        EXPECT_STREQ(static_cast<String*>(to.ElementAddress(2))->CStr(), "a");
        EXPECT_NE(static_cast<String*>(to.ElementAddress(2))->Data(),
                  static_cast<String*>(view.ElementAddress(2))->Data());
        view.Clear();
        to.Clear();
    }
    {
        const int32_t live = Leaf::s_live.load();
        SmallArray<void> objects;
        PropertyArrayAccessor view(&objects, {Leaf::kClassID, Word(kTypeSmallArray, kTypeBaseObject)}, false);
        ASSERT_TRUE(view.Resize(5));
        EXPECT_EQ(Leaf::s_live.load(), live + 5);
        for (uint32_t i = 0; i < 5; ++i)
            static_cast<Leaf*>(view.ElementAddress(i))->value = int32_t(i);
        // Without the ordered-erase flag the last element fills the hole.
        view.RemoveAt(1);
        EXPECT_EQ(static_cast<Leaf*>(view.ElementAddress(1))->value, 4);
        ASSERT_TRUE(view.Resize(2));
        EXPECT_EQ(view.Count(), 2u);
        EXPECT_EQ(Leaf::s_live.load(), live + 2);
        view.Clear();
        EXPECT_EQ(Leaf::s_live.load(), live);
    }
    {
        const int32_t live = Leaf::s_live.load();
        SmallArray<void> pointers;
        PropertyArrayAccessor view(&pointers, {Leaf::kClassID, Word(kTypeSmallArray, kTypeBaseObjectPtr)}, true);
        ASSERT_TRUE(view.Resize(2));
        EXPECT_EQ(*static_cast<void**>(view.ElementAddress(1)), nullptr);
        *static_cast<ManagedObject**>(view.ElementAddress(0)) =
            ObjectManager::Get()->CreateObject(Leaf::kClassID, 0, nullptr);
        EXPECT_EQ(Leaf::s_live.load(), live + 1);
        view.Clear();
        EXPECT_EQ(Leaf::s_live.load(), live);
    }
    {
        SmallArray<void> generics;
        PropertyArrayAccessor view(&generics, {0x99, Word(kTypeSmallArray, kTypeObject) | PropertyTypeInfo::kGenericValue},
                                   false);
        ASSERT_TRUE(view.Resize(5));
        static_cast<GenericObject*>(view.ElementAddress(1))->FatherID = 7;
        static_cast<GenericObject*>(view.ElementAddress(3))->FatherID = 7;
        EXPECT_EQ(view.FindByFatherID(7, 0), 1);
        EXPECT_EQ(view.FindByFatherID(7, 2), 3);
        EXPECT_EQ(view.FindByFatherID(7, 4), -1);
        view.Clear();
    }
    {
        SmallArray<float> a, b;
        for (int i = 0; i < 3; ++i)
            a.PushBack(float(i));
        for (int i = 0; i < 7; ++i)
            b.PushBack(float(10 + i));
        const PropertyTypeInfo type{0, Word(kTypeSmallArray, kTypeFloat)};
        PropertyArrayAccessor to(&a, type, false);
        ASSERT_TRUE(to.Assign(PropertyArrayAccessor(&b, type, false)));
        EXPECT_EQ(a.GetSize(), 7u);
        EXPECT_EQ(a[6], 16.0f);
    }
}

} // namespace
