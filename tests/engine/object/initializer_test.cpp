#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectfault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::CallbackTable;
using Engine::Initializer;

std::vector<std::string> g_calls;
std::vector<uint32_t> g_phases;
int g_faultCount = 0;

void Call(void* argument, uint32_t phase, Initializer**) {
    g_calls.push_back(static_cast<const char*>(argument));
    g_phases.push_back(phase);
}
void CountFault(const char*, const char*, unsigned) { ++g_faultCount; }

class Initializers : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        g_calls.clear();
        g_phases.clear();
        g_faultCount = 0;
    }
    void TearDown() override { StopTestObjectModel(); }
};

TEST_F(Initializers, RegistrationOrderWithAnchors) {
    Initializer::Shutdown();
    Initializer a{-1, 0}, b{-1, 0}, c{-1, 0}, d{-1, 0}, e{-1, 0}, f{-1, 0};
    Initializer::Register(&a, nullptr, false);
    Initializer::Register(&b, nullptr, false);
    Initializer::Register(&c, nullptr, false);
    Initializer::Register(&d, &b, false);
    struct Case {
        const Initializer* stage;
        int32_t position;
    };
    const Case order[] = {{&a, 0}, {&d, 1}, {&b, 2}, {&c, 3}};
    ASSERT_EQ(Initializer::GetRegisteredCount(), 4u);
    for (const Case& o : order) {
        SCOPED_TRACE(o.position);
        EXPECT_EQ(o.stage->position, o.position);
        EXPECT_EQ(Initializer::GetRegistered(uint32_t(o.position)), o.stage);
    }
    // An anchor not in the list counts as none; the after switch inserts behind.
    Initializer::Register(&e, &f, false);
    EXPECT_EQ(e.position, 4);
    Initializer::Register(&f, &a, true);
    EXPECT_EQ(f.position, 1);
    EXPECT_EQ(d.position, 2);
    Initializer::Shutdown();
}

TEST_F(Initializers, TablesRunInStageOrderNewestFirstAndSkipExcludedStages) {
    // Graphic start-up appends its three stages after the core ones.
    Initializer graphic[3] = {{-1, 5}, {-1, 6}, {-1, 1}};
    for (Initializer& g : graphic)
        Initializer::Register(&g, nullptr, false);
    Initializer* stages[6] = {Initializer::GetCoreInitializer(0), Initializer::GetCoreInitializer(1),
                              Initializer::GetCoreInitializer(2), &graphic[0], &graphic[1], &graphic[2]};
    const char* names[6] = {"core0", "core1", "core4", "graphic5", "graphic6", "graphic1"};
    struct Case {
        uint32_t mask;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"core0", "core1", "core4", "graphic5", "graphic6", "graphic1"}},
        {1, {"core0", "core4", "graphic6"}},
        {4, {"core0", "core1", "graphic1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        CallbackTable table;
        Initializer::InitTable(&table);
        for (int i = 5; i >= 0; --i)
            Initializer::AddObjectCallback(&table, stages[i], const_cast<char*>(names[i]), &Call, 2, nullptr);
        g_calls.clear();
        Initializer* running = nullptr;
        Initializer::RunTable(&table, &running, c.mask);
        EXPECT_EQ(g_calls, c.expected);
        EXPECT_TRUE(table.countWord & CallbackTable::kRunning);
        Initializer::ResetTable(&table);
        EXPECT_FALSE(table.countWord & CallbackTable::kRunning);
    }
    Initializer::Shutdown();  // the graphic stages live on this stack
}

TEST_F(Initializers, CallbacksOfOneStageRunNewestFirstAndCachedPositionsRewrite) {
    ASSERT_TRUE(Initializer::PushContext(0, 0));
    char first[] = "first", second[] = "second", third[] = "third";
    Initializer* stage = Initializer::GetCoreInitializer(0);
    Initializer::Add(first, &Call, stage, nullptr);
    uint16_t counts[CallbackTable::kStages];
    Initializer::GetCounts(counts);
    EXPECT_EQ(counts[0], 1);
    Initializer::Add(second, &Call, stage, nullptr);
    // The cached position of the list holds "second" only after it was added; the
    // same object at that position is rewritten instead of appended.
    counts[0] = 1;
    Initializer::Add(second, &Call, stage, counts);
    Initializer::GetCounts(counts);
    EXPECT_EQ(counts[0], 2);
    // A different object at the cached position is appended.
    counts[0] = 0;
    Initializer::Add(third, &Call, stage, counts);
    Initializer::PopContext();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(g_phases, (std::vector<uint32_t>{2, 2, 2}));
}

TEST_F(Initializers, NinthNestedContextIsRefused) {
    Engine::ObjectFaultHandler previous = Engine::SetObjectFaultHandler(&CountFault);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Initializer::PushContext(0, 0));
    EXPECT_FALSE(Initializer::PushContext(0, 0));
    EXPECT_EQ(g_faultCount, 1);
    EXPECT_EQ(Initializer::GetDepth(), 8);
    for (int i = 0; i < 8; ++i)
        Initializer::PopContext();
    EXPECT_EQ(Initializer::GetDepth(), 0);
    Engine::SetObjectFaultHandler(previous);
}

TEST_F(Initializers, CloneRemapsReferencesBetweenObjectsCopiedTogether) {
    HandleManager* manager = HandleManager::Get();
    Node* a = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    Node* b = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    Node* c = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    a->value = 1;
    a->peer = b;
    a->handle = Handle(b);
    a->reference = Reference(b);
    b->peer = c;  // C is not copied
    b->handle = Handle(c);
    b->reference = Reference(c);
    HandleContainer* bContainer = a->handle.GetContainer();
    HandleContainer* cContainer = b->handle.GetContainer();

    ASSERT_TRUE(Initializer::PushContext(0, 0));
    Node* a2 = static_cast<Node*>(a->Clone(nullptr));
    Node* b2 = static_cast<Node*>(b->Clone(nullptr));
    // Before the context ends the copies still point at the sources.
    EXPECT_EQ(a2->peer, b);
    Initializer::PopContext();

    EXPECT_EQ(a2->value, 1);
    EXPECT_EQ(a2->peer, b2);
    EXPECT_EQ(a2->handle.Get(), b2);
    EXPECT_EQ(a2->reference.Get(), b2);
    EXPECT_EQ(b2->peer, c);
    EXPECT_EQ(b2->handle.Get(), c);
    EXPECT_EQ(b2->reference.Get(), c);
    // The sources' containers got their units back.
    EXPECT_EQ(bContainer->referenceCount.load(), 1);
    EXPECT_EQ(bContainer->GetBindingCount(), 1u);
    EXPECT_EQ(cContainer->referenceCount.load(), 2);
    EXPECT_EQ(cContainer->GetBindingCount(), 2u);
    // Copies carry no id of their own until registered.
    EXPECT_FALSE(a2->IsRegistered());

    // The last references go: B, B' and then C, held only by references, are
    // destroyed in turn (immediate mode).
    const int32_t before = HandleManager::Get()->GetQueuedReleaseCount();
    for (Node* n : {a, a2}) {
        n->handle.Release();
        n->reference.Release();
    }
    manager->FlushAll();
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(bContainer->state.load() & HandleContainer::kFree);
    EXPECT_TRUE(cContainer->state.load() & HandleContainer::kFree);
    for (Node* n : {a, a2})
        Object::Delete(n);
}

TEST_F(Initializers, PairStorageIsKeptUpTo512PairsAndFreedBeyond) {
    struct Case {
        uint32_t pairs;
        bool kept;
    };
    const Case cases[] = {{512, true}, {513, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        ASSERT_TRUE(Initializer::PushContext(0, 0));
        for (uint32_t i = 0; i < c.pairs; ++i)
            Initializer::RecordPointer(reinterpret_cast<void*>(uintptr_t(0x1000 + i * 16)),
                                       reinterpret_cast<void*>(uintptr_t(0x900000 + i * 16)));
        Engine::InitializerContext* context = Initializer::GetCurrentContext();
        context->SortPairs();
        EXPECT_EQ(context->FindCopy(reinterpret_cast<void*>(uintptr_t(0x1010))),
                  reinterpret_cast<void*>(uintptr_t(0x900010)));
        EXPECT_EQ(context->FindCopy(reinterpret_cast<void*>(uintptr_t(0x1008))), nullptr);
        Initializer::PopContext();
        EXPECT_EQ(context->pairs.GetSize(), 0u);
        EXPECT_EQ(context->pairs.GetCapacity() >= c.pairs, c.kept);
        if (!c.kept) {
            EXPECT_EQ(context->pairs.GetCapacity(), 0u);
        }
    }
}

} // namespace
