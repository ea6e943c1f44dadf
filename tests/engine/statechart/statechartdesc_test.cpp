#include "statecharttesting.h"

#include "engine/object/keycounter.h"
#include "engine/statechart/statechartevents.h"
#include "engine/statechart/statechartmanager.h"

#include <gtest/gtest.h>

using namespace StatechartTesting;

namespace {

TEST(StatechartDesc, AllocateIDCountsFromTheSharedCounterWhateverTheHash) {
    Engine::KeyCounter::Reset();
    EXPECT_EQ(StatechartDesc::AllocateID(0xDEADBEEF), 1);
    EXPECT_EQ(StatechartDesc::AllocateID(0xDEADBEEF), 2);
    EXPECT_EQ(StatechartDesc::AllocateID(0), 3);
    EXPECT_EQ(Engine::KeyCounter::Take(), 4); // the class registry's numbering draws from the same counter
    EXPECT_EQ(StatechartDesc::AllocateID(7), 5);
    // The event table keeps its lookup by hash and takes new ids from the counter.
    StatechartEvents::EventTable table;
    EXPECT_EQ(table.Register(0x1234), 6);
    EXPECT_EQ(table.Register(0x9999), 7);
    EXPECT_EQ(table.Register(0x1234), 6);
    EXPECT_EQ(table.Find(0x9999), 7);
    EXPECT_EQ(table.Find(0x5555), 0);
    Engine::KeyCounter::Reset();
}

TEST(StatechartDesc, FinalizeNumbersTreePreorderAndPlacesStateMemory) {
    Trace trace;
    TestTree tree(&trace);
    // Root (OR, 16 bytes) -> And (AND, 8) -> regions of 40 and 24 bytes; Or (OR, 8) -> the same two.
    StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* andState = tree.AddState("And", root, StatechartStateDesc::STATE_TYPE_AND);
    StatechartStateDesc* a1 = tree.AddState("A1", andState);
    StatechartStateDesc* a2 = tree.AddState("A2", andState);
    StatechartStateDesc* orState = tree.AddState("Or", root, StatechartStateDesc::STATE_TYPE_OR);
    StatechartStateDesc* o1 = tree.AddState("O1", orState);
    StatechartStateDesc* o2 = tree.AddState("O2", orState);
    StatechartStateDesc* slots = tree.AddSlotState("Slots", root, 0, 3);
    for (StatechartStateDesc* s : {root, andState, a1, a2, orState, o1, o2, slots}) {
        s->MemoryStateAlignment = 4;
        s->MemoryStateSize = 8;
    }
    root->MemoryStateSize = 16;
    a1->MemoryStateSize = o1->MemoryStateSize = 40;
    a2->MemoryStateSize = o2->MemoryStateSize = 24;
    o2->MemoryStateAlignment = 16;
    const uint32_t before = StatechartDesc::GetNumberCounter();
    tree.Finish();

    struct Case {
        StatechartStateDesc* state;
        uint16_t begin, end, offset;
    };
    const uint16_t n = uint16_t(before);
    const Case cases[] = {
        {root, uint16_t(n + 1), uint16_t(n + 22), 0},
        {andState, uint16_t(n + 2), uint16_t(n + 7), 16},
        {a1, uint16_t(n + 3), uint16_t(n + 4), 24},
        {a2, uint16_t(n + 5), uint16_t(n + 6), 64},  // after the first region: both are active together
        {orState, uint16_t(n + 8), uint16_t(n + 13), 16},
        {o1, uint16_t(n + 9), uint16_t(n + 10), 24},
        {o2, uint16_t(n + 11), uint16_t(n + 12), 32}, // shares the area of O1, aligned to 16
        {slots, uint16_t(n + 14), uint16_t(n + 21), 16}, // 2 + 6 numbers for three slots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tree.NameOf(c.state));
        EXPECT_EQ(c.state->OrderBegin, c.begin);
        EXPECT_EQ(c.state->OrderEnd, c.end);
        EXPECT_EQ(c.state->MemoryStateOffset, c.offset);
    }
    EXPECT_EQ(slots->EmbeddedOrderBase, slots->OrderBegin);
    // AND: 16 + 8 + 40 + 24; OR: 16 + 8 + max(40, 16 + 24 aligned) stays below that.
    EXPECT_EQ(tree.desc.StateMemoryBufferSize, 88);
    EXPECT_EQ(tree.desc.StateTraversal.GetSize(), 2u * tree.desc.StateCount);
    EXPECT_TRUE(root->Contains(o2));
    EXPECT_FALSE(andState->Contains(o1));
    EXPECT_EQ(o1->Depth, 2);
    EXPECT_EQ(o2->Priority, 1);

    // The next description numbers after this one: the counter is shared.
    Trace other;
    TestTree second(&other);
    StatechartStateDesc* secondRoot = second.AddState("Root", nullptr);
    second.Finish();
    EXPECT_GT(secondRoot->OrderBegin, root->OrderEnd);
}

TEST(StatechartDesc, EventSetDescriptionIsAnInterfaceAndIsNotNumbered) {
    StatechartDesc events;
    StatechartStateDesc unused;
    events.Root = nullptr;
    events.StateCount = 1;
    events.StateMemoryBufferSize = 77;
    const uint32_t before = StatechartDesc::GetNumberCounter();
    EXPECT_TRUE(events.IsInterface());
    events.Finalize();
    EXPECT_EQ(events.StateMemoryBufferSize, 0);
    EXPECT_EQ(StatechartDesc::GetNumberCounter(), before);
    EXPECT_EQ(unused.HistoryIndex, StatechartStateDesc::kNone);
    EXPECT_EQ(unused.EmbeddedIndexBegin, StatechartStateDesc::kNone);
    EXPECT_EQ(unused.EmbeddedOrderBase, StatechartStateDesc::kNone);
}

TEST(StatechartDescDeathTest, StateNumberingRunningOutStopsWithAMessage) {
    const uint32_t saved = StatechartDesc::GetNumberCounter();
    EXPECT_DEATH(
        {
            StatechartDesc::SetNumberCounter(0xFFFD);
            Trace trace;
            TestTree tree(&trace);
            StatechartStateDesc* root = tree.AddState("Root", nullptr, StatechartStateDesc::STATE_TYPE_OR);
            tree.AddState("Child", root);
            tree.Finish();
        },
        "numbering is exhausted");
    StatechartDesc::SetNumberCounter(saved);
}

TEST(StatechartManager, RegistersInOrderAndUnregistersTheFirstEqualEntry) {
    StatechartManager manager;
    StatechartDesc a, b, c;
    for (StatechartDesc* d : {&a, &b, &a, &c})
        manager.RegisterDesc(d);
    manager.UnregisterDesc(&a);
    ASSERT_EQ(manager.StatechartDescs.GetSize(), 3u);
    // Without the ordered flag the last entry fills the gap.
    EXPECT_EQ(manager.StatechartDescs[0], &c);
    EXPECT_EQ(manager.StatechartDescs[1], &b);
    EXPECT_EQ(manager.StatechartDescs[2], &a);
    StatechartDesc stranger;
    manager.UnregisterDesc(&stranger); // not registered: nothing happens
    EXPECT_EQ(manager.StatechartDescs.GetSize(), 3u);
    manager.Clear();
    EXPECT_TRUE(manager.StatechartDescs.IsEmpty());
}

// The registration pattern: a guarded function registers its description once.
StatechartDesc* g_registered = nullptr;
void RegisterOnce(StatechartManager* manager) {
    if (g_registered)
        return;
    static StatechartDesc desc;
    g_registered = &desc;
    desc.Finalize();
    manager->RegisterDesc(&desc);
}

TEST(StatechartManager, GuardedRegistrationRunsOnce) {
    StatechartManager manager;
    RegisterOnce(&manager);
    RegisterOnce(&manager);
    EXPECT_EQ(manager.StatechartDescs.GetSize(), 1u);
    g_registered = nullptr;
}

} // namespace
