#include "kestle/containers/callbacktable.h"
#include "kestle/containers/fixedarray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kestle::Callback;
using Kestle::CallbackTable;
using Kestle::FixedArray;

TEST(FixedArray, PushBackFillsThenRefusesWhenFull) {
    FixedArray<uint32_t, 3> a;
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(a.End(), a.Begin());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(a.PushBack(10 + i));
    EXPECT_TRUE(a.IsFull());
    EXPECT_FALSE(a.PushBack(99));
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a.End(), a.Begin() + 3);
    EXPECT_EQ(a[0], 10u);
    EXPECT_EQ(a[2], 12u);
}

TEST(FixedArray, AssignCopiesCountElementsAndSelfAssignIsNoop) {
    FixedArray<uint32_t, 4> a, b;
    a.PushBack(1);
    a.PushBack(2);
    b.PushBack(7);
    b.PushBack(8);
    b.PushBack(9);
    b.Assign(a);
    ASSERT_EQ(b.Size(), 2u);
    EXPECT_EQ(b[0], 1u);
    EXPECT_EQ(b[1], 2u);

    a.Assign(a);
    ASSERT_EQ(a.Size(), 2u);
    EXPECT_EQ(a[1], 2u);
}

TEST(FixedArray, ArrayOfArraysPushBackIsAnArrayAssignment) {
    FixedArray<FixedArray<uint32_t, 2>, 2> outer;
    FixedArray<uint32_t, 2> inner;
    inner.PushBack(5);
    EXPECT_TRUE(outer.PushBack(inner));
    inner.PushBack(6);
    EXPECT_TRUE(outer.PushBack(inner));
    EXPECT_EQ(outer[0].Size(), 1u);
    EXPECT_EQ(outer[1].Size(), 2u);
    EXPECT_EQ(outer[1][1], 6u);
}

struct ElementRecorder {
    std::vector<int> order;
};

uint32_t FunctionOne(uint32_t kind, uintptr_t argument, uintptr_t user) {
    auto* r = reinterpret_cast<ElementRecorder*>(user);
    r->order.push_back(static_cast<int>(kind * 100 + argument));
    return 1;
}

class ObjectFour : public Kestle::CallbackInterface {
public:
    explicit ObjectFour(ElementRecorder* r) : m_r(r) {}
    uint32_t Notify(uint32_t kind, uintptr_t argument) override {
        m_r->order.push_back(-static_cast<int>(kind * 100 + argument));
        return 4;
    }

private:
    ElementRecorder* m_r;
};

TEST(CallbackTable, NotifyCallsInOrderAndOrsResults) {
    ElementRecorder r;
    ObjectFour four(&r);
    CallbackTable<2, 16> table;
    ASSERT_TRUE(table.AddFunction(1, FunctionOne, reinterpret_cast<uintptr_t>(&r)));
    ASSERT_TRUE(table.AddObject(1, &four));

    EXPECT_EQ(table.Notify(0, 3), 0u); // no entries: nothing called
    EXPECT_TRUE(r.order.empty());

    EXPECT_EQ(table.Notify(1, 7), 5u);
    EXPECT_EQ(r.order, (std::vector<int>{107, -107}));
}

TEST(CallbackTable, FullKindAndUnknownKindRefuseRegistration) {
    ElementRecorder r;
    CallbackTable<7, 4> table;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(table.AddFunction(6, FunctionOne, reinterpret_cast<uintptr_t>(&r)));
    EXPECT_FALSE(table.AddFunction(6, FunctionOne, reinterpret_cast<uintptr_t>(&r)));
    EXPECT_FALSE(table.AddFunction(7, FunctionOne, reinterpret_cast<uintptr_t>(&r)));
    EXPECT_EQ(table.Count(6), 4u);
    EXPECT_EQ(table.Count(5), 0u);
    EXPECT_EQ(table.Notify(6, 0), 1u);
    EXPECT_EQ(r.order.size(), 4u); // the refused one never runs
    EXPECT_EQ(table.Notify(7, 0), 0u);

    table.Clear();
    EXPECT_EQ(table.Notify(6, 0), 0u);
}

} // namespace
