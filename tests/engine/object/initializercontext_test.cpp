#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectfault.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Engine::Initializer;

std::vector<std::string> g_contextCalls;

void RecordContextCall(void* argument, uint32_t, Initializer**) {
    g_contextCalls.push_back(static_cast<const char*>(argument));
}

struct Greeter {
    std::string name;
    std::vector<uint32_t> phases;
    void Greet(uint32_t phase) {
        phases.push_back(phase);
        g_contextCalls.push_back(name);
    }
};

class InitializerContexts : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        g_contextCalls.clear();
    }
    void TearDown() override { StopTestObjectModel(); }
};

TEST_F(InitializerContexts, NestedContextsCommitAndRunInnerFirst) {
    Initializer* stage = Initializer::GetCoreInitializer(0);
    char outer[] = "outer", inner[] = "inner";
    ASSERT_TRUE(Initializer::PushContext(1, 7));
    EXPECT_EQ(Initializer::GetCurrentContext()->modes[0], 1);
    EXPECT_EQ(Initializer::GetCurrentContext()->modes[1], 7);
    Initializer::Add(outer, &RecordContextCall, stage, nullptr);
    ASSERT_TRUE(Initializer::PushContext(0, 0));
    Engine::InitializerContext* innerContext = Initializer::GetCurrentContext();
    Initializer::Add(inner, &RecordContextCall, stage, nullptr);
    Initializer::PopContext();
    EXPECT_EQ(g_contextCalls, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(Initializer::GetDepth(), 1);
    Engine::InitializerContext* outerContext = Initializer::GetCurrentContext();
    Initializer::PopContext();
    EXPECT_EQ(g_contextCalls, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(Initializer::GetDepth(), 0);
    EXPECT_EQ(outerContext->modes[0], 0) << "the pop clears the first mode";
    EXPECT_EQ(innerContext->referenceSlots.GetSize(), 0u);
}

TEST_F(InitializerContexts, RunCurrentTableRunsWithoutPopping) {
    Greeter greeter{"method", {}};
    ASSERT_TRUE(Initializer::PushContext(1, 0));
    Initializer::AddObjectMethod<Greeter, &Greeter::Greet>(&greeter, Initializer::GetCoreInitializer(1));
    Initializer::RunCurrentTable();
    EXPECT_EQ(g_contextCalls, (std::vector<std::string>{"method"}));
    EXPECT_EQ(greeter.phases, (std::vector<uint32_t>{2}));
    EXPECT_EQ(Initializer::GetDepth(), 1);
    EXPECT_EQ(Initializer::GetCurrentContext()->modes[0], 0);
    Initializer::PopContext();
    EXPECT_EQ(g_contextCalls.size(), 1u) << "the table was cleared";
}

TEST_F(InitializerContexts, ResetAllEmptiesEveryContext) {
    char name[] = "dropped";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Initializer::PushContext(0, 0));
    Initializer::Add(name, &RecordContextCall, Initializer::GetCoreInitializer(0), nullptr);
    Initializer::RecordPointer(name, name + 1);
    Initializer::ResetAll();
    EXPECT_EQ(Initializer::GetDepth(), 0);
    ASSERT_TRUE(Initializer::PushContext(0, 0));
    uint16_t counts[Engine::CallbackTable::kStages];
    Initializer::GetCounts(counts);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(Initializer::GetCurrentContext()->pairs.GetSize(), 0u);
    Initializer::PopContext();
    EXPECT_TRUE(g_contextCalls.empty());
}

TEST_F(InitializerContexts, CloneListRemapsInsideItsOwnContext) {
    Node* a = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    Node* b = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    a->peer = b;
    SmallArray<Object*> source;
    source.PushBack(a);
    source.PushBack(nullptr);
    source.PushBack(b);
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        SmallArray<Object*> copies;
        copies.PushBack(a);  // replaced
        ASSERT_TRUE(Initializer::CloneList(source, &copies, open));
        ASSERT_EQ(copies.GetSize(), 3u);
        EXPECT_EQ(copies[1], nullptr);
        auto* a2 = static_cast<Node*>(copies[0]);
        auto* b2 = static_cast<Node*>(copies[2]);
        EXPECT_NE(a2, a);
        EXPECT_EQ(a2->peer, open ? b2 : b) << "only a context of its own remaps";
        EXPECT_EQ(Initializer::GetDepth(), 0);
        Object::Delete(a2);
        Object::Delete(b2);
    }
    Object::Delete(a);
    Object::Delete(b);
}

TEST_F(InitializerContexts, ClearFlagAssignsTheNullContainerAndRecordsNothing) {
    Node* target = static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    Handle source(target);
    Reference binding(target);
    ASSERT_TRUE(Initializer::PushContext(0, 0));
    Handle slot;
    Reference bindingSlot;
    Initializer::AssignHandle(&slot, source, true);
    Initializer::AssignReference(&bindingSlot, binding, true);
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(bindingSlot.Get(), nullptr);
    EXPECT_EQ(Initializer::GetCurrentContext()->handleSlots.GetSize(), 0u);
    EXPECT_EQ(Initializer::GetCurrentContext()->bindingSlots.GetSize(), 0u);
    Initializer::AssignHandle(&slot, source, false);
    Initializer::AssignReference(&bindingSlot, binding, false);
    EXPECT_EQ(slot.Get(), target);
    EXPECT_EQ(Initializer::GetCurrentContext()->handleSlots.GetSize(), 1u);
    EXPECT_EQ(Initializer::GetCurrentContext()->bindingSlots.GetSize(), 1u);
    // A reference recorded with skip writes null but is still listed.
    void* raw = nullptr;
    Initializer::RecordReference(&raw, target, true);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(Initializer::GetCurrentContext()->referenceSlots.GetSize(), 1u);
    Initializer::PopContext();
    // The last handles and references go, and the target with them.
    slot.Release();
    bindingSlot.Release();
    source.Release();
    binding.Release();
    HandleManager::Get()->FlushAll();
}

TEST_F(InitializerContexts, AFreshThreadStartsAndEndsWithoutAContext) {
    int32_t before = 5, after = 5;
    std::thread thread([&] {
        before = Initializer::GetDepth();
        Initializer::PushContext(0, 0);
        Initializer::PopContext();
        after = Initializer::GetDepth();
        Initializer::ReleaseThreadStack();
    });
    thread.join();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
}

TEST(InitializerContextsDeath, NinthPushStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StartTestObjectModel();
            Engine::SetObjectFaultHandler(nullptr);
            for (int i = 0; i < 9; ++i)
                Initializer::PushContext(0, 0);
        },
        "more than eight nested initializer contexts");
}

} // namespace
