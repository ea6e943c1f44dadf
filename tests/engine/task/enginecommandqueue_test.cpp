#include "engine/task/enginecommandqueue.h"

#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "engine/archive/gridcelldatablock.h"
#include "engine/object/classfactory.h"
#include "engine/object/refcountedobject.h"
#include "engine/task/enginecommandhandler.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "engine/world/worldclasses.h"
#include "graphic/commandmanager.h"
#include "engine/object/objecttestclasses.h"
#include "tasktestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Engine::EngineCommandQueue;

std::atomic<int> g_commandCalls{0};
void CountCommandCall(void*) { ++g_commandCalls; }

class CommandQueue : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        Engine::RegisterWorldClasses();
        GridCellDataBlock::RegisterClass();
        queue = Engine::CreateEngineCommandQueue();
        EngineContext::Create();
        world = static_cast<World*>(Engine::CreateInstance<World>(0, nullptr));
        entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        world->SetState(World::kStarted);
        g_commandCalls = 0;
    }
    void TearDown() override {
        Engine::DestroyEngineCommandQueue();
        if (entity && entity->GetWorld())
            entity->RemoveFromWorld(world);
        Object::Delete(entity);
        Object::Delete(world);
        EngineContext::Destroy();
        EngineLoop::SetFlushingSynchronously(false);
        Graphic::GetCommandManager()->ClearRequests();
        StopTestObjectModel();
    }
    void Frame() {
        queue->Flush();
        queue->Execute();
    }
    System::Delegate Call() { return System::Delegate::Function(&CountCommandCall, &g_commandCalls); }

    EngineCommandQueue* queue = nullptr;
    World* world = nullptr;
    Entity* entity = nullptr;
};

// A: add, R: remove, F: flush, E: execute. The last intention posted wins.
TEST_F(CommandQueue, PostSequencesAgainstTheEntitysWorld) {
    struct Case {
        const char* sequence;
        bool started;
        bool inWorld;
        int pending;
    };
    const Case cases[] = {
        {"AFE", true, true, 1},         {"ARFE", true, false, 0},       {"AFERAFE", true, true, 1},
        {"AFERFE", true, false, 0},     {"FAE", true, false, 1},        {"FAEFE", true, true, 1},
        {"AFE", false, false, 1},       {"RAFE", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        if (entity->GetWorld())
            entity->RemoveFromWorld(world);
        entity->GetPendingAdds().store(0);
        world->SetState(c.started ? World::kStarted : World::kConstructed);
        for (const char* p = c.sequence; *p; ++p) {
            switch (*p) {
            case 'A': EXPECT_TRUE(queue->PostAddEntity(world, entity, EngineCommandQueue::kNoSubArea)); break;
            case 'R': EXPECT_TRUE(queue->PostRemoveEntity(world, entity)); break;
            case 'F': queue->Flush(); break;
            case 'E': queue->Execute(); break;
            }
        }
        EXPECT_EQ(entity->GetWorld() == world, c.inWorld);
        EXPECT_EQ(entity->GetPendingAddCount(), c.pending);
        Frame(); // drain whatever waited a frame
    }
}

TEST_F(CommandQueue, FullRingRefusesWithoutTouchingAnyCountAndRunsEachRecordOnce) {
    for (uint32_t i = 0; i < EngineCommandQueue::kImmediateCapacity; ++i)
        ASSERT_TRUE(queue->PostCall(Call(), false));
    TaskTest::TraceRecorder trace;
    EXPECT_FALSE(queue->PostAddEntity(world, entity, 0)) << "the ring is full";
    EXPECT_EQ(entity->GetPendingAddCount(), 0) << "a refused add leaves the pending count as it was";
    EXPECT_FALSE(queue->PostCall(Call(), false));
    EXPECT_EQ(queue->GetRefusedCount(), 2u);
    Frame();
    EXPECT_EQ(g_commandCalls.load(), int(EngineCommandQueue::kImmediateCapacity));
    EXPECT_NE(trace.Text().find("2 commands refused"), std::string::npos) << trace.Text();
    Frame();
    EXPECT_EQ(g_commandCalls.load(), int(EngineCommandQueue::kImmediateCapacity)) << "nothing runs twice";
    // The entity can still be added afterwards and its count matches.
    EXPECT_TRUE(queue->PostAddEntity(world, entity, 0));
    Frame();
    EXPECT_EQ(entity->GetWorld(), world);
}

TEST_F(CommandQueue, DeferredBacklogIsThrottled) {
    struct Case {
        int posted;
        bool changingWorld;
        bool synchronous;
        int firstFrame;
        int secondFrame;
    };
    const Case cases[] = {
        {1, false, false, 1, 0},    {96, false, false, 1, 1},    {97, false, false, 33, 1},
        {100, false, false, 36, 1}, {200, false, false, 64, 64},  {100, true, false, 100, 0},
        {200, true, false, 128, 72}, {100, false, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.posted << " deferred, change " << c.changingWorld << ", sync "
                                        << c.synchronous);
        g_commandCalls = 0;
        for (int i = 0; i < c.posted; ++i)
            queue->PostCall(Call(), true);
        EngineContext::Get()->SetChangingWorld(c.changingWorld);
        EngineLoop::SetFlushingSynchronously(c.synchronous);
        Frame();
        EXPECT_EQ(g_commandCalls.load(), c.firstFrame);
        g_commandCalls = 0;
        Frame();
        EXPECT_EQ(g_commandCalls.load(), c.secondFrame);
        EngineContext::Get()->SetChangingWorld(true);
        for (int i = 0; i < 4; ++i)
            Frame();
        EngineContext::Get()->SetChangingWorld(false);
        EngineLoop::SetFlushingSynchronously(false);
        ASSERT_EQ(queue->GetDeferredRingCount() + queue->GetDeferredListCount(), 0u);
    }
}

TEST_F(CommandQueue, ImmediateCallRunsNextExecuteDeferredWaitsItsTurn) {
    queue->PostCall(Call(), true); // an older deferred record
    queue->PostCall(Call(), true);
    queue->Flush();
    queue->PostCall(Call(), false); // between Flush and Execute: next frame
    queue->Execute();
    EXPECT_EQ(g_commandCalls.load(), 1) << "one deferred record per frame";
    Frame();
    EXPECT_EQ(g_commandCalls.load(), 3);
}

TEST_F(CommandQueue, HandlersRegisterOnceAndHearFlushAndExecution) {
    struct Handler : Engine::EngineCommandHandler {
        std::string log;
        void OnExecuted() override { log += "E"; }
        void OnFlush() override { log += "F"; }
    } handler;
    EXPECT_TRUE(queue->AddHandler(&handler));
    EXPECT_FALSE(queue->AddHandler(&handler));
    Frame();
    Frame();
    EXPECT_EQ(handler.log, "FEFE");
    EXPECT_TRUE(queue->RemoveHandler(&handler));
    Frame();
    EXPECT_EQ(handler.log, "FEFE");
}

TEST_F(CommandQueue, ParentCommandsSetTheLinkAndSkipDeadEntities) {
    zefMatrix44 local = *zefMatrix44::Identity();
    local.SetTranslation(zefVector4::Set(5.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(queue->PostSetParentWithLocalMatrix(entity, HierarchyConstraint_POSITION, local, 7));
    Entity* doomed = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    EXPECT_TRUE(queue->PostSetParent(doomed, HierarchyConstraint_ROTATION, 1));
    Object::Delete(doomed);
    queue->Execute(); // parent commands need no flush
    EXPECT_EQ(entity->GetParentLink(), HierarchyConstraint_POSITION);
    EXPECT_EQ(entity->GetParentLinkValue(), 7);
    EXPECT_EQ(entity->GetLocalMatrix().GetTranslation().x, 5.0f);
    EXPECT_EQ(queue->GetParentCount(), 0u);
}

TEST_F(CommandQueue, DataBlockAddedThenRemovedInTheBacklogIsCancelledOnTheGraphicSide) {
    struct Block : GridCellDataBlock {
        std::string log;
        void AddToWorld(World*, RefCountedObject* payload, uint16_t value) override {
            log += "add" + std::to_string(value) + (payload ? "+" : "-") + " ";
        }
        void RemoveFromWorld(World*, uint16_t value) override { log += "remove" + std::to_string(value) + " "; }
    } block;
    RefCountedObject* payload = static_cast<RefCountedObject*>(Engine::CreateInstance<RefCountedObject>(0, nullptr));
    payload->AddReference();
    Graphic::CommandManager* graphic = Graphic::GetCommandManager();
    graphic->ClearRequests();
    queue->PostAddDataBlock(world, &block, payload, 3);
    EXPECT_EQ(payload->GetCount(), 2) << "held while queued";
    Frame();
    EXPECT_EQ(payload->GetCount(), 1) << "released once executed";
    ASSERT_EQ(graphic->GetRequestCount(), 1u);
    EXPECT_EQ(graphic->GetRequest(0).kind, Graphic::CommandManager::kAddDataBlock);
    queue->PostRemoveDataBlock(world, &block, 3);
    queue->Flush();
    EXPECT_EQ(graphic->GetRequest(0).kind, Graphic::CommandManager::kCancelledAdd);
    queue->Execute();
    EXPECT_EQ(block.log, "add3+ remove3 ");
    // A world that is not started ignores data blocks.
    world->SetState(World::kStopped);
    queue->PostAddDataBlock(world, &block, nullptr, 4);
    Frame();
    EXPECT_EQ(block.log, "add3+ remove3 ");
    payload->ReleaseReference();
    Object::Delete(payload);
}

TEST_F(CommandQueue, UnloadWorldStopsItThroughTheDeferredPath) {
    queue->PostUnloadWorld(world);
    EXPECT_EQ(world->GetState(), World::kStarted);
    Frame();
    EXPECT_EQ(world->GetState(), World::kStopped);
}

TEST_F(CommandQueue, PostsFromEightThreadsRunOnceAtTheNextFrame) {
    constexpr int kThreads = 8, kEach = 100;
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (queue->PostCall(Call(), (i % 10) == 0 && t % 2 == 0))
                    ++posted;
                if (i % 25 == 0) {
                    queue->PostAddEntity(world, entity, 0);
                    queue->PostRemoveEntity(world, entity);
                }
            }
        });
    // The engine side runs frames while the posts arrive.
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    for (std::thread& t : threads)
        t.join();
    EngineContext::Get()->SetChangingWorld(true);
    Frame();
    Frame();
    EXPECT_EQ(posted.load(), kThreads * kEach);
    EXPECT_EQ(g_commandCalls.load(), kThreads * kEach);
    EXPECT_EQ(entity->GetPendingAddCount(), 0);
    EXPECT_EQ(entity->GetWorld(), nullptr) << "every add was followed by its remove";
}

} // namespace
