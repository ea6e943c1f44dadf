#include "kestle/thread/fpu.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using System::Thread;
using System::ThreadLocal;

std::mutex g_eventsLock;
std::vector<std::string>* g_threadEvents = nullptr;
void Record(const std::string& event) {
    std::lock_guard<std::mutex> lock(g_eventsLock);
    if (g_threadEvents != nullptr)
        g_threadEvents->push_back(event);
}
int32_t CleanupAt9() {
    Record("cleanup");
    return 0;
}

uint64_t CurrentAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set))
            mask |= uint64_t{1} << i;
    return mask;
}

// A role thread that shows what it saw during ThreadInit.
class RoleThread : public Thread {
public:
    explicit RoleThread(int32_t currentPriority = 0) { m_currentPriority = currentPriority; }
    void ThreadInit() override {
        roleWord = ThreadLocal::Get(0);
        for (uint32_t i = 1; i < ThreadLocal::kWordCount; ++i)
            otherWordsZero = otherWordsZero && ThreadLocal::Get(i) == 0;
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        affinity = CurrentAffinity();
        controlWord = System::Fpu::GetControlWord();
        Kestle::Sleep(20); // the starter must wait for this
        initDone = true;
    }
    void ThreadRun() override {
        Record("run");
        while (!stop.load())
            Kestle::Sleep(1);
    }
    void ThreadExit() override { Record("exit"); }
    void Finish() {
        stop = true;
        Join(kInfinite);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> initDone{false};
    uintptr_t roleWord = 99;
    bool otherWordsZero = true;
    std::string name;
    uint64_t affinity = 0;
    uint16_t controlWord = 0;
};

class RoleThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registry.Initialize());
        Kestle::SetThreadContextRegistry(&m_registry);
        ASSERT_TRUE(m_errors.StartUp(&m_registry));
        ThreadLocal::ResetReservations();
        Thread::InitRoles();
        Thread::InitRoleProcessors();
        g_threadEvents = &m_events;
    }
    void TearDown() override {
        g_threadEvents = nullptr;
        Thread::ShutdownRoles();
        ThreadLocal::ResetReservations();
        m_errors.ShutDown();
        Kestle::SetThreadContextRegistry(nullptr);
    }
    Kestle::ThreadContextRegistry m_registry;
    Kestle::ThreadErrorState m_errors;
    std::vector<std::string> m_events;
};

TEST_F(RoleThreads, RoleTableByProcessorCount) {
    EXPECT_STREQ(Thread::GetRoleTableName(0), "Engine");
    EXPECT_STREQ(Thread::GetRoleTableName(3), "Loading Support");
    EXPECT_STREQ(Thread::GetRoleTableName(4), "DrevikServer");
    EXPECT_STREQ(Thread::GetRoleTableName(5), "");
    EXPECT_STREQ(Thread::GetRoleTableName(6), "Windows Messages");
    EXPECT_STREQ(Thread::GetRoleTableName(7), "ToolLoading");
    EXPECT_EQ(Thread::GetRoleTableName(8), nullptr);
    struct Case {
        uint32_t processors;
        uint32_t masks[8];
    } cases[] = {
        {1, {1, 1, 1, 1, 1, 1, 1, 1}},
        {2, {1, 2, 2, 0, 3, 0, 0, 3}},
        {3, {1, 4, 5, 0, 10, 0, 0, 10}},
        {16, {1, 4, 5, 0, 10, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors);
        Thread::InitRoleProcessors(c.processors);
        for (uint32_t role = 0; role < 8; ++role)
            EXPECT_EQ(Thread::GetRoleProcessorMask(role), c.masks[role]) << role;
        EXPECT_EQ(Thread::GetRoleProcessorMask(9), 0u);
    }
    Thread::ShutdownRoles();
    EXPECT_EQ(Thread::GetRoleProcessorMask(1), 0u) << "all 0 before the table is filled";
}

TEST_F(RoleThreads, StartWithRoleWaitsForInitAndSetsTheThreadUp) {
    ASSERT_TRUE(ThreadLocal::Reserve(9, CleanupAt9));
    RoleThread loadingSupport;
    ASSERT_TRUE(Thread::StartWithRole(&loadingSupport, Thread::kRoleLoadingSupport, "ContentLoadingThread"));
    EXPECT_TRUE(loadingSupport.initDone.load()) << "returned before ThreadInit finished";
    EXPECT_EQ(loadingSupport.roleWord, 3u);
    EXPECT_TRUE(loadingSupport.otherWordsZero);
    EXPECT_EQ(loadingSupport.name, "Loading Support");
    EXPECT_STREQ(loadingSupport.GetName(), "Loading Support");
    EXPECT_EQ(Thread::GetRoleThread(3), &loadingSupport);
    EXPECT_EQ(loadingSupport.GetPriority(), -1);
    uint16_t word = loadingSupport.controlWord;
    EXPECT_EQ(word & 0x0E3F, 0x0E3F) << "masked, 53-bit, toward zero";
    EXPECT_EQ(word & 0x1100, 0) << "bits 8 and 12 cleared";

    RoleThread loading;
    ASSERT_TRUE(Thread::StartWithRole(&loading, Thread::kRoleLoading, nullptr));
    EXPECT_EQ(loading.name, "Loading");
    EXPECT_EQ(loading.roleWord, 2u);

    loadingSupport.Finish();
    loading.Finish();
    // The threads finished one after the other: body, exit, then clean-ups.
    EXPECT_EQ(m_events, (std::vector<std::string>{"run", "run", "exit", "cleanup", "exit", "cleanup"}));
}

TEST_F(RoleThreads, RoleProcessorsApplyWhereTheMachineHasThem) {
    const uint64_t process = CurrentAffinity();
    Thread::InitRoleProcessors(2);
    RoleThread graphic, loadingSupport;
    ASSERT_TRUE(Thread::StartWithRole(&graphic, Thread::kRoleGraphic, "ignored"));
    ASSERT_TRUE(Thread::StartWithRole(&loadingSupport, Thread::kRoleLoadingSupport, nullptr));
    EXPECT_STREQ(graphic.GetName(), "Graphic");
    EXPECT_EQ(graphic.GetAffinityMask(), 2u);
    // Graphic on processor 1; where the machine lacks it, the refused mask keeps the default.
    EXPECT_EQ(graphic.affinity, (process & 2) ? 2u : process);
    EXPECT_EQ(loadingSupport.affinity, process) << "mask 0 keeps the platform's default";
    graphic.Finish();
    loadingSupport.Finish();
}

TEST_F(RoleThreads, FreeWorkersListHoldsFourAndPrioritiesFollowTheTaskThreads) {
    std::vector<RoleThread*> workers;
    for (int i = 0; i < 5; ++i) {
        workers.push_back(new RoleThread(-1));
        ASSERT_TRUE(Thread::StartWithRole(workers.back(), Thread::kRoleFreeWorker, "SaveGameManagerBackgroundThread"));
        EXPECT_EQ(workers.back()->roleWord, 9u);
        EXPECT_EQ(workers.back()->name, "SaveGameManager");
        EXPECT_EQ(workers.back()->GetAffinityMask(), Thread::kNoAffinity);
    }
    EXPECT_EQ(Thread::GetWorkerCount(), 4u) << "a fifth worker runs but is not listed";
    EXPECT_EQ(Thread::GetWorker(4), nullptr);

    workers[1]->SetPriorityLock(true);
    Thread::RestoreWorkerPriorities();
    EXPECT_EQ(workers[0]->GetCurrentPriority(), 0);
    EXPECT_EQ(workers[1]->GetCurrentPriority(), -1) << "locked";
    EXPECT_EQ(workers[4]->GetCurrentPriority(), -1) << "not listed";
    Thread::LowerWorkerPriorities();
    EXPECT_EQ(workers[0]->GetCurrentPriority(), -1);
    EXPECT_EQ(workers[0]->GetPriority(), -1);

    workers[0]->SetPriority(-1); // the current value: nothing changes
    workers[1]->SetPriority(0);  // locked: nothing changes
    EXPECT_EQ(workers[1]->GetCurrentPriority(), -1);

    RoleThread stranger;
    Thread::RemoveWorker(&stranger);
    EXPECT_EQ(Thread::GetWorkerCount(), 4u);
    Thread::RemoveWorker(workers[1]);
    ASSERT_EQ(Thread::GetWorkerCount(), 3u);
    EXPECT_EQ(Thread::GetWorker(1), workers[2]) << "later entries move down";

    for (RoleThread* w : workers) {
        w->Finish();
        delete w;
    }
}

TEST_F(RoleThreads, FailedStartReturnsAtOnce) {
    RoleThread thread;
    ASSERT_TRUE(Thread::StartWithRole(&thread, 12, "Other"));
    EXPECT_STREQ(thread.GetName(), "Other");
    EXPECT_EQ(thread.roleWord, 12u);
    // Starting a running thread fails; the starter must not wait for a signal.
    EXPECT_FALSE(Thread::StartWithRole(&thread, 12, "Other"));
    thread.Finish();

    Thread::ShutdownRoles();
    RoleThread unstarted;
    EXPECT_FALSE(Thread::StartWithRole(&unstarted, 12, "x")) << "no start signal before InitRoles";
    EXPECT_EQ(unstarted.GetState(), Thread::kStateStopped);
}

TEST_F(RoleThreads, CurrentRoleOfAnyThread) {
    struct Case {
        uint32_t role;
        const char* name;
        const char* expected;
    } cases[] = {
        {8, "TaskThread3", "TaskThread3"},
        {1, "ignored", "Graphic"},
        {12, "AnotherThread", "AnotherThread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        std::string seen;
        uintptr_t before = 99, after = 0;
        std::thread([&] {
            before = ThreadLocal::Get(0);
            Thread::SetCurrentRole(c.role, c.name);
            after = ThreadLocal::Get(0);
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen = buffer;
        }).join();
        EXPECT_EQ(before, 0u) << "a thread that never set a role is Engine";
        EXPECT_EQ(after, c.role);
        EXPECT_EQ(seen, c.expected);
    }
}

} // namespace
