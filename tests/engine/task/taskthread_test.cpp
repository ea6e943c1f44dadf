#include "engine/task/taskthread.h"

#include "kestle/thread/event.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

class TestTaskThread : public System::TaskThread {
public:
    void RegisterWithTaskSystem() override {
        role = System::ThreadLocal::Get(0);
        index = System::ThreadLocal::Get(7);
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        registered = true;
    }
    void ThreadRun() override {
        while (!stop.load())
            Kestle::Sleep(1);
    }
    std::atomic<bool> stop{false};
    bool registered = false;
    uintptr_t role = 0, index = 0;
    std::string name;
};

class TaskThreads : public ::testing::Test {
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

TEST_F(TaskThreads, StartProtocol) {
    TestTaskThread first, named;
    ASSERT_TRUE(first.Start(3, nullptr, 1));
    EXPECT_TRUE(first.registered) << "Start returns after ThreadInit";
    EXPECT_EQ(first.role, 8u);
    EXPECT_EQ(first.index, 3u);
    EXPECT_EQ(first.GetIndex(), 3u);
    EXPECT_EQ(first.GetPriority(), -1);
    EXPECT_EQ(first.GetAffinityMask(), 1u);
    EXPECT_EQ(std::string(first.GetName()).rfind("TaskThread", 0), 0u);

    ASSERT_TRUE(named.Start(5, "AVeryLongTaskThreadNameThatGoesOnAndOn", 1));
    EXPECT_EQ(std::string(named.GetName()).size(), 31u) << "at most 31 characters";
    EXPECT_EQ(named.name, "AVeryLongTaskTh");
    EXPECT_EQ(named.index, 5u);
    EXPECT_FALSE(named.Start(6, "again", 1)) << "a running thread does not start twice";

    first.stop = true;
    named.stop = true;
    EXPECT_TRUE(first.Join(System::Thread::kInfinite));
    EXPECT_TRUE(named.Join(System::Thread::kInfinite));
}

// A free worker that reports its current priority while a task thread waits.
class Worker : public System::Thread {
public:
    Worker() { m_currentPriority = -1; }
    void ThreadRun() override {
        while (!stop.load())
            Kestle::Sleep(1);
    }
    std::atomic<bool> stop{false};
};

TEST_F(TaskThreads, WaitForWorkRaisesWorkersOnlyWhileWaiting) {
    Worker worker;
    ASSERT_TRUE(System::Thread::StartWithRole(&worker, System::Thread::kRoleFreeWorker, "Worker"));
    Kestle::Event work;
    ASSERT_TRUE(work.Create(false, false));
    std::atomic<int32_t> whileWaiting{99};
    std::thread taskThread([&] { System::TaskThread::WaitForWork(&work); });
    for (int i = 0; i < 5000 && worker.GetCurrentPriority() != 0; ++i)
        Kestle::Sleep(1);
    whileWaiting = worker.GetCurrentPriority();
    work.Set();
    taskThread.join();
    EXPECT_EQ(whileWaiting.load(), 0) << "normal priority while the task threads wait";
    EXPECT_EQ(worker.GetCurrentPriority(), -1) << "below normal once work arrived";
    EXPECT_FALSE(work.IsSignalled()) << "the waiter resets its event";
    worker.stop = true;
    EXPECT_TRUE(worker.Join(System::Thread::kInfinite));
}

} // namespace
