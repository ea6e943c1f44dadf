#include "engine/task/polltask.h"
#include "engine/task/taskscheduler.h"
#include "tasktestsupport.h"

#include <gtest/gtest.h>

using namespace System;
using TaskTest::RecordTask;

namespace {

// A task whose working count the test sets.
struct ProbeTask : Task {
    ProbeTask(int32_t queueClass, uint32_t maxWorkers, const char* name) : Task(queueClass, maxWorkers, name) {}
    bool IsEmpty() override { return false; }
    void SetWorking(int32_t n) { m_working = n; }
};

// Single-thread harness: threads that are constructed but never started.
class Scheduler : public ::testing::Test {
protected:
    void TearDown() override { GetTaskScheduler()->Reset(); }
    TaskScheduler* scheduler = GetTaskScheduler();
    TaskThread first, second;
};

TEST_F(Scheduler, ClassZeroBeforeClassOne) {
    TaskTest::Recorder recorder;
    RecordTask one(&recorder, "one", 1), zero(&recorder, "zero", 0), two(&recorder, "two", 2);
    one.Start();
    two.Start();
    zero.Start();
    for (Task* expected : {static_cast<Task*>(&zero), static_cast<Task*>(&one), static_cast<Task*>(&two)}) {
        Task* task = scheduler->GetTask(&first);
        ASSERT_EQ(task, expected);
        first.RunTask(task);
    }
    EXPECT_EQ(scheduler->GetTask(&first), nullptr);
    EXPECT_TRUE(scheduler->IsIdle(&first)) << "a thread that found nothing is idle";
}

TEST_F(Scheduler, LowestScoreWinsAndFullTasksAreNotHandedOut) {
    struct Case {
        int32_t workingA, maxA, workingB, maxB;
        const char* expected; // "A", "B" or "-"
    } cases[] = {
        {1, 8, 0, 8, "B"}, // score 0 ends the scan
        {0, 8, 0, 8, "A"}, // equal scores: the earlier one
        {4, 8, 1, 8, "B"}, // 4 vs 1
        {1, 1, 3, 8, "B"}, // A is full
        {1, 1, 8, 8, "-"}, // both full
        {2, 4, 1, 2, "A"}, // 4 vs 4: the earlier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workingA << "/" << c.maxA << " " << c.workingB << "/" << c.maxB);
        ProbeTask a(1, c.maxA, "A"), b(1, c.maxB, "B");
        a.Start();
        b.Start();
        a.SetWorking(c.workingA);
        b.SetWorking(c.workingB);
        Task* task = scheduler->GetTask(&first);
        EXPECT_STREQ(task ? task->GetName() : "-", c.expected);
        if (task) {
            EXPECT_EQ(task->GetHandouts(), 1);
        }
        a.SetWorking(0);
        b.SetWorking(0);
        scheduler->Reset();
    }
}

TEST_F(Scheduler, PinnedTasksRoundRobinOnTheirThreadOnly) {
    TaskTest::Recorder recorder;
    RecordTask p1(&recorder, "p1"), p2(&recorder, "p2");
    p1.SetPinnedThread(&first);
    p2.SetPinnedThread(&first);
    EXPECT_EQ(scheduler->GetTask(&first), nullptr);
    EXPECT_TRUE(scheduler->IsIdle(&first));
    p1.Start();
    EXPECT_FALSE(scheduler->IsIdle(&first)) << "an enqueue pinned to an idle thread takes it off the idle list";
    p2.Start();
    const int32_t wakeCount = scheduler->GetWakeCount();
    EXPECT_EQ(first.GetLocalCount(), 2);
    EXPECT_EQ(scheduler->GetTask(&second), nullptr) << "another thread never gets a pinned task";
    EXPECT_EQ(scheduler->GetTask(&first), &p1);
    EXPECT_EQ(scheduler->GetTask(&first), &p2);
    EXPECT_EQ(scheduler->GetTask(&first), &p1);
    EXPECT_EQ(scheduler->GetWakeCount(), wakeCount) << "pinned enqueues do not change the wake count";
    first.RunTask(&p1);
    EXPECT_EQ(first.GetLocalCount(), 1);
    EXPECT_EQ(scheduler->GetTask(&first), &p2);
    first.RunTask(&p2);
    EXPECT_EQ(p1.threadIndex, int(ThreadLocal::Get(Thread::kTaskIndexWord)));
    EXPECT_EQ(first.GetLocalCount(), 0);
    // Every hand-out ends with FinishHandout; the extra ones of the round robin remain.
    EXPECT_EQ(p1.runs, 1);
    EXPECT_EQ(p2.runs, 1);
}

TEST_F(Scheduler, PollTaskSpinsUntilItsConditionHoldsThenReleasesItsDependents) {
    int asks = 0;
    PollTask poll;
    poll.SetCondition(Delegate::Condition([](void* n) { return ++*static_cast<int*>(n) >= 3; }, &asks));
    TaskTest::Recorder recorder;
    RecordTask after(&recorder, "after");
    poll.AddSuccessor(&after);
    poll.Start();
    EXPECT_EQ(asks, 1) << "Schedule asks once";
    EXPECT_EQ(poll.GetState(), Task::kScheduled);
    EXPECT_EQ(scheduler->GetPollCount(), 1u);
    Task* task = scheduler->GetTask(&first);
    EXPECT_EQ(asks, 3) << "the thread polled until the condition held";
    EXPECT_EQ(task, &after) << "the released dependent is handed out in the same call";
    EXPECT_EQ(scheduler->GetPollCount(), 0u);
    EXPECT_EQ(poll.GetState(), Task::kUnscheduled);
    first.RunTask(task);
    EXPECT_EQ(after.runs, 1);
}

TEST(TaskThreadLoop, StopWakesASleepingThreadAndNamesCountUp) {
    TaskTest::Threads threads(3);
    const std::string n0 = threads[0]->GetTaskThreadName(), n1 = threads[1]->GetTaskThreadName();
    ASSERT_EQ(n0.rfind("TaskThread", 0), 0u);
    EXPECT_EQ(std::stoi(n1.substr(10)), std::stoi(n0.substr(10)) + 1) << "numbered in creation order";
    for (int i = 0; i < 1000 && GetTaskScheduler()->GetIdleCount() != 3; ++i)
        Kestle::Sleep(1);
    EXPECT_EQ(GetTaskScheduler()->GetIdleCount(), 3u);
    threads[1]->Stop();
    EXPECT_FALSE(threads[1]->IsRunning());
    EXPECT_TRUE(threads[1]->Join(5000));
    EXPECT_FALSE(GetTaskScheduler()->IsIdle(threads[1])) << "a stopped thread leaves the idle list";
}

} // namespace
