#include "ai/enginetaskthread.h"
#include "ai/taskthreadpool.h"
#include "engine/physic/physicthread.h"
#include "engine/task/callbacktask.h"
#include "engine/task/taskscheduler.h"
#include "kestle/thread/event.h"
#include "kestle/thread/threadlocal.h"
#include "platform/physkit/threadmemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
    }
    void TearDown() override {
        System::Thread::ShutdownRoles();
        System::ThreadLocal::ResetReservations();
    }
};

struct PoolProbe {
    std::atomic<int> index{-1}, role{-1};
    std::atomic<bool> kitMemory{false};
    Kestle::Event done;
};

void Look(void* p) {
    auto* probe = static_cast<PoolProbe*>(p);
    probe->index = int(System::ThreadLocal::Get(System::Thread::kTaskIndexWord));
    probe->role = int(System::ThreadLocal::Get(System::Thread::kRoleWord));
    probe->kitMemory = PhysKit::ThreadMemory::Current() != nullptr;
    probe->done.Set();
}

TEST_F(Pool, CreatesClampedThreadsWithKitMemoryAndTearsThemDown) {
    const int32_t kitThreads = Physic::GetInitialisedThreadCount();
    TaskThreadPool pool;
    const uint32_t usable = TaskThreadPool::GetUsableProcessorCount();
    ASSERT_TRUE(pool.Create(3));
    const uint32_t expected = usable < 3 ? usable : 3;
    EXPECT_EQ(pool.GetThreadCount(), expected);
    EXPECT_EQ(pool.GetGraphicsTaskThread(), pool.GetThread(0));
    EXPECT_EQ(Physic::GetInitialisedThreadCount(), kitThreads + int32_t(expected) + 1) << "the threads and the main thread";
    for (uint32_t i = 0; i < expected; ++i) {
        EXPECT_EQ(pool.GetThread(i)->GetIndex(), i);
        EXPECT_EQ(pool.GetThread(i)->GetAffinityMask(), 1u << i);
        EXPECT_EQ(pool.GetThread(i)->GetPriority(), -1);
        EXPECT_EQ(std::string(pool.GetThread(i)->GetTaskThreadName()).rfind("TaskThread", 0), 0u);
    }

    // A device task pinned to the graphics task thread runs there in the Graphic role.
    PoolProbe probe;
    probe.done.Create(false, true);
    System::CallbackTask task("Graphic::PoolProbe");
    task.SetCallback(System::Delegate::Function(&Look, &probe));
    task.SetPinnedThread(pool.GetGraphicsTaskThread());
    task.SetThreadRole(1);
    task.Start();
    probe.done.Wait();
    EXPECT_EQ(probe.index, 0);
    EXPECT_EQ(probe.role, 1);
    EXPECT_TRUE(probe.kitMemory);
    while (task.GetHandouts() != 0)
        Kestle::Sleep(0);

    pool.Destroy();
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    EXPECT_FALSE(pool.IsCreated());
    EXPECT_EQ(Physic::GetInitialisedThreadCount(), kitThreads);
    EXPECT_EQ(System::GetTaskScheduler()->GetIdleCount(), 0u);

    ASSERT_TRUE(pool.Create(0));
    EXPECT_EQ(pool.GetThreadCount(), 1u) << "at least one thread";
    pool.Destroy();
    ASSERT_TRUE(pool.Create(1000));
    EXPECT_EQ(pool.GetThreadCount(), usable < TaskThreadPool::kRoom ? usable : TaskThreadPool::kRoom);
}

} // namespace
