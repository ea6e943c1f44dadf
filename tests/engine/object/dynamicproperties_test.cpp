#include "engine/object/proptestclasses.h"

#include "engine/object/objecttestclasses.h"

#include "engine/object/classmanager.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertydescriptor.h"
#include "engine/object/typeword.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using ObjectTesting::Word;
uint32_t Offset(const PropertyDescriptor* d) { return (d->location >> 5) & 0x7FF; }

class DynamicProperties : public ::testing::Test {
protected:
    void SetUp() override { StartPropertyTestModel(); }
    void TearDown() override { StopPropertyTestModel(); }
};

TEST_F(DynamicProperties, LayoutOffsetsAndDescriptorWords) {
    DynamicPropertiesSet set;
    set.SetOwnerOffset(40);
    const PropertyDescriptor* a = set.AddProperty(1, 0, Word(kTypeU8), 0);
    const PropertyDescriptor* b = set.AddProperty("Colour", 0, Word(kTypeVector4), 0x200);
    ASSERT_TRUE(a && b);
    a = set.FindByID(1);
    EXPECT_EQ(Offset(a), 0u);
    EXPECT_EQ(Offset(b), 16u);
    EXPECT_EQ(set.GetDataSize(), 32u);
    EXPECT_EQ(set.GetLayout()->GetDataSize(), 32u);
    EXPECT_EQ(b->flags, 0x200u | DynamicPropertiesSet::kDescriptorFlags);
    EXPECT_EQ(b->location >> 18, 40u);
    EXPECT_NE(b->location & PropertyDescriptor::kLocIndirect, 0u);
    EXPECT_EQ(b->location & 0x1F, uint32_t(kTypeVector4));
    EXPECT_EQ(uintptr_t(set.GetData()) % 16, 0u);
    EXPECT_EQ(set.FindPropertyByName("Colour"), b);
    EXPECT_EQ(set.GetValue("Colour"), static_cast<char*>(set.GetData()) + 16);
    EXPECT_EQ(set.GetValue(0x999u), nullptr) << "an absent property has no value address";
    EXPECT_EQ(set.GetValue("Absent"), nullptr);

    uint8_t hint = 1;
    EXPECT_EQ(set.FindPropertyWithHint(Crc32::HashString("Colour"), &hint), b);
    EXPECT_EQ(set.FindPropertyWithHint(1, &hint), a);
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(set.FindPropertyWithHint(0x999, &hint), nullptr);
    EXPECT_EQ(hint, 0);
}

TEST_F(DynamicProperties, SetsShareSplitAndIntern) {
    const uint32_t before = DynamicPropertyLayout::GetRegisteredCount();
    {
        DynamicPropertiesSet one, two;
        for (DynamicPropertiesSet* s : {&one, &two}) {
            ASSERT_NE(s->AddProperty(7, 0, Word(kTypeS32), 0), nullptr);
            ASSERT_NE(s->AddProperty(8, 0, Word(kTypeFloat), 0), nullptr);
        }
        EXPECT_EQ(one.GetLayout(), two.GetLayout());
        EXPECT_EQ(one.GetLayout()->GetReferenceCount(), 2);
        DynamicPropertyLayout* shared = two.GetLayout();
        ASSERT_NE(one.AddProperty(9, 0, Word(kTypeU16), 0), nullptr);
        EXPECT_NE(one.GetLayout(), shared);
        EXPECT_EQ(two.GetLayout(), shared);
        EXPECT_EQ(two.GetCount(), 2u);
        EXPECT_EQ(shared->GetReferenceCount(), 1);

        // A copy at another owner offset gets its own descriptors at that offset.
        *static_cast<int32_t*>(one.GetValue(7)) = 123;
        DynamicPropertiesSet moved;
        moved.SetOwnerOffset(96);
        ASSERT_TRUE(moved.Assign(one));
        EXPECT_NE(moved.GetLayout(), one.GetLayout());
        EXPECT_EQ(moved.FindByID(9)->location >> 18, 96u);
        EXPECT_EQ(Offset(moved.FindByID(9)), Offset(one.FindByID(9)));
        EXPECT_EQ(moved.GetDataSize(), one.GetDataSize());
        EXPECT_EQ(*static_cast<int32_t*>(moved.GetValue(7)), 123);
        const PropertyDescriptor* extra = moved.AddProperty(10, 0, Word(kTypeU8), 0);
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(Offset(extra), one.GetDataSize());

        // Same offset: the layout is shared.
        DynamicPropertiesSet same;
        ASSERT_TRUE(same.Assign(one));
        EXPECT_EQ(same.GetLayout(), one.GetLayout());
    }
    EXPECT_EQ(DynamicPropertyLayout::GetRegisteredCount(), before);
}

TEST_F(DynamicProperties, AdditionsPast2048BytesOrWithoutSizeAreRefused) {
    DynamicPropertiesSet set;
    // 127 matrices of 16 bytes fill 2032 bytes; the 128th ends at 2048 exactly.
    for (uint32_t i = 0; i < 128; ++i)
        ASSERT_NE(set.AddProperty(100 + i, 0, Word(kTypeVector4), 0), nullptr) << i;
    EXPECT_EQ(set.GetDataSize(), 2048u);
    DynamicPropertyLayout* layout = set.GetLayout();
    void* data = set.GetData();
    struct Case {
        ClassID cls;
        uint32_t word;
    };
    const Case refused[] = {
        {0, Word(kTypeU8)},
        {0xBAD, Word(kTypeObject)},
        {0, Word(kTypeStaticArray, kTypeObject, 2)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(set.AddProperty(999, c.cls, c.word, 0), nullptr);
        EXPECT_EQ(set.GetLayout(), layout);
        EXPECT_EQ(set.GetData(), data);
        EXPECT_EQ(set.GetCount(), 128u);
    }
    DynamicPropertiesSet empty;
    EXPECT_EQ(empty.AddProperty(1, 0xBAD, Word(kTypeBaseObject), 0), nullptr);
    // An abstract class cannot be built in place: its storage would hold no object.
    EXPECT_EQ(empty.AddProperty(2, Animal::kClassID, Word(kTypeObject), 0), nullptr);
    EXPECT_EQ(empty.AddProperty(3, Animal::kClassID, Word(kTypeStaticArray, kTypeObject, 2), 0), nullptr);
    EXPECT_EQ(empty.GetLayout(), nullptr);
    EXPECT_NE(empty.AddProperty(4, Dog::kClassID, Word(kTypeObject), 0), nullptr);
}

TEST_F(DynamicProperties, EmbeddedObjectsKeepTheirIdsWhenTheBlockMoves) {
    DynamicPropertiesSet set;
    const PropertyDescriptor* d = set.AddProperty(1, Leaf::kClassID, Word(kTypeObject), 0);
    ASSERT_NE(d, nullptr);
    auto* leaf = static_cast<Leaf*>(set.GetValue(1));
    leaf->value = 5;
    ObjectManager::Get()->RegisterID(leaf, 8800);
    ASSERT_EQ(ObjectManager::Get()->FindObject(8800), leaf);
    ASSERT_NE(set.AddProperty(2, 0, Word(kTypeMatrix44), 0), nullptr);
    auto* moved = static_cast<Leaf*>(set.GetValue(1));
    EXPECT_NE(moved, leaf);
    EXPECT_EQ(moved->value, 5);
    EXPECT_EQ(ObjectManager::Get()->FindObject(8800), moved);
    ObjectManager::Get()->UnregisterObject(moved);
}

TEST_F(DynamicProperties, ClearReleasesOwnedPointersOnlyWhenFlagged) {
    const int32_t live = Leaf::s_live.load();
    ManagedObject* kept = ObjectManager::Get()->CreateObject(Leaf::kClassID, 0, nullptr);
    {
        DynamicPropertiesSet set;
        const PropertyDescriptor* owned = set.AddProperty(1, Leaf::kClassID, Word(kTypeObjectPtr), 0x200);
        const PropertyDescriptor* shared = set.AddProperty(2, Leaf::kClassID, Word(kTypeObjectPtr), 0);
        ASSERT_TRUE(owned && shared);
        *static_cast<ManagedObject**>(set.GetValue(1)) = ObjectManager::Get()->CreateObject(Leaf::kClassID, 0, nullptr);
        *static_cast<ManagedObject**>(set.GetValue(2)) = kept;
        EXPECT_EQ(Leaf::s_live.load(), live + 2);
    }
    EXPECT_EQ(Leaf::s_live.load(), live + 1);
    Object::Delete(kept);
}

// Sets on several threads share the layout registry: equal layouts intern to
// one, and every layout leaves the registry with its last set.
TEST_F(DynamicProperties, LayoutRegistryAcrossThreads) {
    const uint32_t before = DynamicPropertyLayout::GetRegisteredCount();
    for (const uint32_t threads : {2u, 4u}) {
        SCOPED_TRACE(threads);
        std::vector<std::thread> workers;
        std::vector<int32_t> failures(threads, 0);
        for (uint32_t t = 0; t < threads; ++t) {
            workers.emplace_back([t, &failures] {
                for (int round = 0; round < 200; ++round) {
                    DynamicPropertiesSet a, b;
                    for (DynamicPropertiesSet* s : {&a, &b})
                        for (uint32_t id = 1; id <= 3; ++id)
                            if (!s->AddProperty(id, 0, Word(kTypeU32), 0))
                                ++failures[t];
                    if (a.GetLayout() != b.GetLayout())
                        ++failures[t];
                }
            });
        }
        for (std::thread& w : workers)
            w.join();
        for (int32_t f : failures)
            EXPECT_EQ(f, 0);
        EXPECT_EQ(DynamicPropertyLayout::GetRegisteredCount(), before);
    }
}

} // namespace
