#include "kestle/thread/thread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

using KestleThread = Kestle::Thread;

// The framework's context machinery as start-up leaves it.
class FrameworkThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registry.Initialize());
        Kestle::SetThreadContextRegistry(&m_registry);
        ASSERT_TRUE(m_errors.StartUp(&m_registry));
    }
    void TearDown() override {
        m_errors.ShutDown();
        Kestle::SetThreadContextRegistry(nullptr);
    }
    Kestle::ThreadContextRegistry m_registry;
    Kestle::ThreadErrorState m_errors;
};

// Counts until told to stop; records what it saw of itself.
class Worker : public Kestle::PlatformThread {
public:
    void Run() override {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        platformName = name;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stackBytes);
            pthread_attr_destroy(&attributes);
        }
        uintptr_t slot = 0;
        if (auto* errors = Kestle::GetThreadErrorState())
            slot = Kestle::GetThreadContextRegistry()->GetSlot(errors->GetThreadSlot());
        ownSlot = reinterpret_cast<KestleThread*>(slot);
        Suspend(); // on itself: nothing happens
        runs++;
        while (!stop.load()) {
            loops++;
            Kestle::Sleep(1);
        }
    }
    bool WaitForLoops(uint64_t more) {
        uint64_t start = loops.load();
        for (int i = 0; i < 5000 && loops.load() < start + more; ++i)
            Kestle::Sleep(1);
        return loops.load() >= start + more;
    }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> loops{0};
    std::atomic<int> runs{0};
    std::string platformName;
    size_t stackBytes = 0;
    KestleThread* ownSlot = nullptr;
};

TEST_F(FrameworkThreads, StartRunJoinAndRestart) {
    Worker worker;
    EXPECT_EQ(worker.GetState(), KestleThread::kStateStopped);
    EXPECT_EQ(worker.GetStackSize(), 0x20000u);
    EXPECT_EQ(worker.GetAffinityMask(), KestleThread::kNoAffinity);
    EXPECT_TRUE(worker.Join(0)) << "a thread never started is not alive";
    worker.SetName("Worker");
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Start()) << "already running";
    ASSERT_TRUE(worker.WaitStarted(5000));
    EXPECT_TRUE(worker.WaitForLoops(2));
    EXPECT_EQ(worker.GetState(), KestleThread::kStateRunning);
    EXPECT_NE(worker.GetThreadId(), 0u);
    EXPECT_TRUE(Kestle::IsThreadAlive(worker.GetThreadId()));
    EXPECT_EQ(worker.ownSlot, &worker) << "the thread-object slot holds the object";
    uintptr_t slot = 0;
    EXPECT_TRUE(m_registry.GetThreadSlot(worker.GetThreadId(), m_errors.GetThreadSlot(), &slot));
    EXPECT_EQ(worker.platformName, "Worker");
    EXPECT_GE(worker.stackBytes, 1024u * 1024u) << "stacks are at least 1 MB";
    EXPECT_FALSE(worker.Join(20)) << "join times out while it runs";
    EXPECT_FALSE(worker.GetFinishedEvent()->IsSignalled());

    worker.stop = true;
    EXPECT_TRUE(worker.Join(KestleThread::kInfinite));
    EXPECT_EQ(worker.GetState(), KestleThread::kStateStopped);
    EXPECT_TRUE(worker.GetFinishedEvent()->IsSignalled());
    EXPECT_FALSE(m_registry.GetThreadSlot(worker.GetThreadId(), 0, &slot)) << "unregistered at the end";

    worker.stop = false;
    ASSERT_TRUE(worker.Start()) << "a finished object starts again";
    EXPECT_TRUE(worker.WaitForLoops(1));
    EXPECT_EQ(worker.runs.load(), 2);
    worker.stop = true;
    EXPECT_TRUE(worker.Join(KestleThread::kInfinite));
}

TEST_F(FrameworkThreads, SuspendAndResumeCountLikeThePlatform) {
    Worker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitForLoops(2));
    EXPECT_FALSE(worker.Resume(false)) << "not suspended";

    worker.Suspend();
    worker.Suspend();
    EXPECT_EQ(worker.GetState(), KestleThread::kStateSuspended);
    uint64_t frozen = worker.loops.load();
    EXPECT_FALSE(worker.Resume(false)) << "suspended twice: one resume is not enough";
    EXPECT_EQ(worker.GetState(), KestleThread::kStateSuspended);
    Kestle::Sleep(20);
    EXPECT_EQ(worker.loops.load(), frozen);
    EXPECT_TRUE(worker.Resume(false));
    EXPECT_EQ(worker.GetState(), KestleThread::kStateRunning);
    EXPECT_TRUE(worker.WaitForLoops(2));

    worker.Suspend();
    worker.Suspend();
    worker.Suspend();
    EXPECT_TRUE(worker.Resume(true)) << "all: runs again at once";
    EXPECT_TRUE(worker.WaitForLoops(2));

    worker.stop = true;
    EXPECT_TRUE(worker.Join(KestleThread::kInfinite));
    worker.Suspend(); // a finished thread: nothing happens
    EXPECT_EQ(worker.GetState(), KestleThread::kStateStopped);
}

TEST_F(FrameworkThreads, NamesAffinityAndPriority) {
    Worker worker;
    std::string longName(70, 'n');
    worker.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(worker.GetName()), 63u);
    worker.SetName(nullptr);
    EXPECT_STREQ(worker.GetName(), "");

    uint32_t all = worker.GetProcessorMask();
    EXPECT_NE(all, 0u);
    EXPECT_EQ(all & (all + 1), 0u) << "the low N bits";
    if (all != 0xFFFFFFFFu) {
        EXPECT_FALSE(worker.SetAffinity(~all)) << "no processor of the machine";
        EXPECT_EQ(worker.GetAffinityMask(), KestleThread::kNoAffinity) << "nothing stored";
    }
    // The first processor this process may run on (a CI runner may be pinned away from 0).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (first < 32 && !CPU_ISSET(first, &allowed))
        ++first;
    if (first == 32 || !(all & (1u << first)))
        GTEST_SKIP() << "no allowed processor among the first 32";
    const uint32_t one = 1u << first;
    EXPECT_FALSE(worker.SetAffinity(one)) << "stored, but not applied while stopped";
    EXPECT_EQ(worker.GetAffinityMask(), one);

    ASSERT_TRUE(worker.StartWith(-1, 0, one));
    EXPECT_EQ(worker.GetStackSize(), 0x20000u) << "a stack size of 0 keeps the current one";
    ASSERT_TRUE(worker.WaitStarted(5000));
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(static_cast<pid_t>(worker.GetThreadId()), sizeof set, &set), 0);
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(first, &set));
    EXPECT_EQ(worker.GetPriority(), -1);
    ASSERT_TRUE(worker.WaitForLoops(1));
    char inherited[16] = {};
    pthread_getname_np(pthread_self(), inherited, sizeof inherited);
    EXPECT_EQ(worker.platformName, inherited) << "an empty name is not applied";
    worker.stop = true;
    EXPECT_TRUE(worker.Join(KestleThread::kInfinite));
}

TEST_F(FrameworkThreads, LeechThreadWrapsAForeignThread) {
    Kestle::Thread* slotValue = nullptr;
    uintptr_t keptSlot = 0;
    uint32_t id = 0;
    bool unregistered = false;
    std::string platformName;
    std::thread foreign([&] {
        int32_t slot = m_registry.AllocateSlot();
        m_registry.SetSlot(slot, 77);
        {
            Kestle::LeechThread leech;
            id = leech.GetThreadId();
            keptSlot = m_registry.GetSlot(slot);
            slotValue = reinterpret_cast<Kestle::Thread*>(m_registry.GetSlot(m_errors.GetThreadSlot()));
            EXPECT_EQ(slotValue, &leech);
            EXPECT_EQ(leech.GetState(), KestleThread::kStateRunning);
            EXPECT_STREQ(leech.GetName(), "Kestle::LeechThread");
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            platformName = name;
            EXPECT_EQ(leech.GetAffinityMask(), 1u);
        }
        uintptr_t value = 0;
        unregistered = !m_registry.GetThreadSlot(id, slot, &value);
        m_registry.FreeSlot(slot);
    });
    foreign.join();
    EXPECT_EQ(id != 0, true);
    EXPECT_EQ(keptSlot, 77u) << "slots set before the leech registered are kept";
    EXPECT_EQ(platformName, "Kestle::LeechTh");
    EXPECT_TRUE(unregistered);
}

} // namespace
