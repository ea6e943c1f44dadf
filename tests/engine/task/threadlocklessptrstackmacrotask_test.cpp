#include "engine/task/jointask.h"
#include "engine/task/threadlocklessptrstackmacrotask.h"
#include "tasktestsupport.h"

#include "kestle/thread/event.h"

#include <gtest/gtest.h>

#include <vector>

using namespace System;

namespace {

TEST(LocklessPtrStack, PopBatchTable) {
    struct Case {
        int32_t count, n;
        int32_t result, taken, first, after;
    } cases[] = {
        {10, 4, 1, 4, 6, 6},  // the top four, from index 6
        {3, 4, 0, 3, 0, 0},   // the remaining three from index 0; emptied
        {4, 4, 0, 4, 0, 0},   // exactly emptied
        {0, 4, -1, 0, -1, 0}, // empty: nothing, count stays 0
        {5, 1, 1, 1, 4, 4},
    };
    int items[16];
    void* pointers[16];
    for (int i = 0; i < 16; ++i)
        pointers[i] = &items[i];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " take " << c.n);
        LocklessPtrStack stack;
        ASSERT_TRUE(stack.Reserve(16, false));
        ASSERT_TRUE(stack.Push(pointers, c.count));
        void* buffer[16] = {};
        int32_t taken = -7;
        EXPECT_EQ(stack.PopBatch(c.n, buffer, &taken), c.result);
        EXPECT_EQ(taken, c.taken);
        if (c.first >= 0) {
            EXPECT_EQ(buffer[0], pointers[c.first]);
        }
        EXPECT_EQ(stack.GetCount(), c.after);
    }
}

TEST(LocklessPtrStack, PushBeyondCapacityIsRefused) {
    ThreadLocklessPtrStackMacroTask task("Push", 1, 8);
    ASSERT_TRUE(task.Reserve(4, false));
    int items[5];
    void* pointers[5] = {&items[0], &items[1], &items[2], &items[3], &items[4]};
    // A gate keeps the pushes from scheduling the task.
    JoinTask gate;
    gate.AddSuccessor(&task);
    gate.Prepare(false, nullptr);
    EXPECT_TRUE(task.Push(pointers, 3));
    TaskTest::AssertRecorder asserts;
    EXPECT_FALSE(task.Push(pointers + 3, 2));
    EXPECT_EQ(asserts.Count(), 1);
    EXPECT_EQ(task.GetStack().GetCount(), 3) << "nothing of the refused push landed";
    EXPECT_TRUE(task.Reserve(8, true));
    EXPECT_TRUE(task.Push(pointers + 3, 2));
    EXPECT_EQ(task.GetStack().GetCount(), 5);
    EXPECT_EQ(task.GetStack().GetItems()[2], pointers[2]) << "Reserve with keep keeps the items";
    gate.GetDependents().Skip();
}

TEST(MacroTask, EmptyTaskCompletesWhenScheduledWithoutAThread) {
    ThreadLocklessPtrStackMacroTask task("Empty", 1, 255);
    JoinTask root;
    struct Count : JoinTask {
        void Schedule() override {
            ++n;
            JoinTask::Schedule();
        }
        int n = 0;
    } after;
    root.AddSuccessor(&task)->AddSuccessor(&after);
    root.Start();
    EXPECT_EQ(after.n, 1);
    EXPECT_EQ(task.GetState(), Task::kUnscheduled);
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 0u);
}

TEST(MacroTask, ReserveWithoutKeepTakesAScheduledTaskOffTheQueueAndEndsIt) {
    ThreadLocklessPtrStackMacroTask task("Reserve", 1, 255);
    struct Count : JoinTask {
        void Schedule() override {
            ++n;
            JoinTask::Schedule();
        }
        int n = 0;
    } after;
    task.AddSuccessor(&after);
    int item;
    void* pointer = &item;
    ASSERT_TRUE(task.Reserve(4, false));
    ASSERT_TRUE(task.Push(&pointer, 1));
    EXPECT_EQ(task.GetState(), Task::kScheduled);
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 1u);
    EXPECT_TRUE(task.Reserve(2, false));
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 0u);
    EXPECT_EQ(after.n, 1) << "no thread was handed it, so the reserve ended its run";
    EXPECT_EQ(task.GetState(), Task::kUnscheduled);
    GetTaskScheduler()->Reset();
}

// Every item carries a counter; the dependent checks that all were processed and
// that no worker is still inside the task.
struct Item {
    std::atomic<int> count{0};
};

struct StressRun {
    ThreadLocklessPtrStackMacroTask task{"Stress", 1, 255};
    TaskTest::Recorder recorder;
    TaskTest::RecordTask root{&recorder, "Root"};
    TaskTest::RecordTask after{&recorder, "After"};
    std::vector<Item> items;
    std::vector<void*> pointers;
    // More than the reserved room, so a push of them is refused however far the
    // workers have got; none of them may ever be processed.
    Item never;
    std::vector<void*> overflow;
    std::atomic<int> processed{0};
    std::atomic<int> lateItems{0};
    std::atomic<int> working{0};
    std::atomic<int> pushedLate{0};
    std::atomic<int> refused{0};
    Kestle::Event done;
    bool ok = true;
};

StressRun* g_run = nullptr;

void Process(void* item) {
    static_cast<Item*>(item)->count.fetch_add(1);
    const int n = g_run->processed.fetch_add(1) + 1;
    // New work elsewhere: busy workers give way.
    if (n % 97 == 0)
        WakeIdleThreads();
}

TEST(MacroTask, EveryItemExactlyOnceWithInterruptionsAndPushesIntoTheRunningTask) {
    constexpr int kItems = 3000, kLate = 500;
    for (uint32_t threads : {1u, 2u, 8u}) {
        TaskTest::Threads pool(threads);
        for (int32_t batch : {1, 4, 200}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, batch " << batch);
            StressRun run;
            g_run = &run;
            run.done.Create(false, true);
            run.items = std::vector<Item>(kItems + kLate);
            for (Item& item : run.items)
                run.pointers.push_back(&item);
            run.overflow.assign(kItems + kLate + 1, &run.never);
            run.task.SetItemFunction(&Process);
            run.task.SetBatchSize(batch);
            run.root.AddSuccessor(&run.task)->AddSuccessor(&run.after);
            // The producer fills the stack while the task's gate is closed ...
            run.root.extra = [&run] {
                run.task.Reserve(kItems + kLate, false);
                run.task.Push(run.pointers.data(), kItems);
            };
            // ... and pushes more into the running task from one of its workers; a
            // push that would overflow is refused and loses nothing.
            run.task.SetBeforeCallback(Delegate::Function(
                [](void*) {
                    if (g_run->pushedLate.exchange(1) == 0) {
                        g_run->task.Push(g_run->pointers.data() + kItems, kLate);
                        if (!g_run->task.Push(g_run->overflow.data(), kItems + kLate + 1))
                            ++g_run->refused;
                    }
                },
                nullptr));
            run.after.extra = [&run] {
                run.ok = run.processed.load() == kItems + kLate;
                run.done.Set();
            };
            TaskTest::AssertRecorder asserts;
            run.root.Start();
            run.done.Wait();
            EXPECT_EQ(run.refused.load(), 1);
            EXPECT_TRUE(run.ok) << run.processed.load();
            for (const Item& item : run.items)
                ASSERT_EQ(item.count.load(), 1);
            EXPECT_EQ(run.never.count.load(), 0);
            while (run.task.GetHandouts() != 0 || run.after.GetHandouts() != 0 || run.root.GetHandouts() != 0)
                Kestle::Sleep(0);
            g_run = nullptr;
        }
    }
}

} // namespace
