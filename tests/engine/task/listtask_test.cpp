#include "engine/task/listtask.h"

#include "engine/task/jointask.h"
#include "engine/task/taskscheduler.h"
#include "kestle/thread/event.h"
#include "kestle/thread/threadcontext.h"
#include "tasktestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using namespace System;

struct ListTaskItem {
    std::atomic<int> hits{0};
    void Hit() { hits.fetch_add(1); }
    void HitBy(int n) { hits.fetch_add(n); }
};

struct ListCountingJoin : JoinTask {
    void Schedule() override {
        ++n;
        JoinTask::Schedule();
    }
    int n = 0;
};

TEST(ListTask, ConstructionDefaults) {
    ListTask<ListTaskItem> task(&ListTaskItem::Hit);
    EXPECT_EQ(task.GetQueueClass(), 1);
    EXPECT_EQ(task.GetMaxWorkers(), 8);
    EXPECT_EQ(task.GetBatchSize(), 1);
    EXPECT_EQ(task.GetRemaining(), 0);
    EXPECT_EQ(task.GetCapacity(), 0);
    EXPECT_TRUE(task.OwnsItems());
    EXPECT_TRUE(task.IsEmpty());
}

TEST(ListTask, EmptyTaskCompletesAtScheduleTimeWithoutAThread) {
    ListTask<ListTaskItem> task(&ListTaskItem::Hit);
    JoinTask root;
    ListCountingJoin after;
    root.AddSuccessor(&task)->AddSuccessor(&after);
    root.Start();
    EXPECT_EQ(after.n, 1);
    EXPECT_EQ(task.GetState(), Task::kUnscheduled);
    EXPECT_EQ(GetTaskScheduler()->GetQueueSize(1), 0u);
}

TEST(ListTask, CopyItemsIntoItselfChangesNothingAndCopyGrowsToTheSourceCapacity) {
    ListTaskItem items[3];
    ListTask<ListTaskItem> source(&ListTaskItem::Hit);
    for (ListTaskItem& item : items)
        ASSERT_TRUE(source.AppendRaw(&item));
    ASSERT_TRUE(ListTaskBase::CopyItems(&source, &source));
    EXPECT_EQ(source.GetRemaining(), 3);
    EXPECT_EQ(source.GetItems()[2], &items[2]);

    ListTask<ListTaskItem> target(&ListTaskItem::Hit);
    ASSERT_TRUE(ListTaskBase::CopyItems(&target, &source));
    EXPECT_EQ(target.GetRemaining(), 3);
    EXPECT_EQ(target.GetCapacity(), source.GetCapacity());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target.GetItems()[i], &items[i]);
}

TEST(ListTask, BorrowedArrayIsNotFreedAndArgumentFormPassesTheWord) {
    ListTaskItem items[2];
    void* pointers[2] = {&items[0], &items[1]};
    {
        ArgumentListTask<ListTaskItem, int> task(&ListTaskItem::HitBy, 5);
        task.Borrow(pointers, 2);
        EXPECT_FALSE(task.OwnsItems());
        JoinTask root;
        root.AddSuccessor(&task);
        TaskTest::Threads pool(1);
        Kestle::Event done;
        done.Create(false, true);
        TaskTest::Recorder recorder;
        TaskTest::RecordTask after(&recorder, "After");
        after.extra = [&done] { done.Set(); };
        task.AddSuccessor(&after);
        root.Start();
        done.Wait();
        while (task.GetHandouts() != 0 || after.GetHandouts() != 0)
            Kestle::Sleep(0);
    }
    EXPECT_EQ(items[0].hits.load(), 5);
    EXPECT_EQ(items[1].hits.load(), 5);
    EXPECT_EQ(pointers[0], &items[0]) << "the borrowed array stays its owner's";
}

// Every item exactly once; the dependent runs only after every worker has finished.
TEST(ListTask, EveryItemExactlyOnceAndDependentsAfterTheLastWorker) {
    struct Case {
        int items;
        int32_t batch;
        uint32_t maxWorkers;
    };
    const Case cases[] = {{1, 200, 8}, {1, 1, 8}, {1000, 4, 8}, {1000, 1, 8}, {1000, 200, 1}, {7, 4, 8}};
    for (uint32_t threads : {1u, 2u, 8u}) {
        TaskTest::Threads pool(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.items << " items, batch " << c.batch);
            std::vector<ListTaskItem> items(size_t(c.items));
            ListTask<ListTaskItem> task(&ListTaskItem::Hit);
            task.SetBatchSize(c.batch);
            task.SetMaxWorkers(c.maxWorkers);
            for (ListTaskItem& item : items)
                ASSERT_TRUE(task.AppendRaw(&item));
            TaskTest::Recorder recorder;
            TaskTest::RecordTask root(&recorder, "Root");
            TaskTest::RecordTask after(&recorder, "After");
            Kestle::Event done;
            done.Create(false, true);
            int seenAtAfter = -1;
            int workingAtAfter = -1;
            after.extra = [&] {
                int sum = 0;
                for (ListTaskItem& item : items)
                    sum += item.hits.load();
                seenAtAfter = sum;
                workingAtAfter = task.GetWorking();
                done.Set();
            };
            root.AddSuccessor(&task)->AddSuccessor(&after);
            root.Start();
            done.Wait();
            EXPECT_EQ(seenAtAfter, c.items);
            EXPECT_EQ(workingAtAfter, 0);
            for (ListTaskItem& item : items)
                ASSERT_EQ(item.hits.load(), 1);
            EXPECT_EQ(task.GetRemaining(), 0);
            while (task.GetHandouts() != 0 || after.GetHandouts() != 0 || root.GetHandouts() != 0)
                Kestle::Sleep(0);
        }
    }
}

TEST(ListTask, ReserveKeepsTheFrontAndGrowsExactly) {
    ListTaskItem items[4];
    ListTask<ListTaskItem> task(&ListTaskItem::Hit);
    ASSERT_TRUE(task.AppendRaw(&items[0]));
    ASSERT_TRUE(task.AppendRaw(&items[1]));
    ASSERT_TRUE(task.Reserve(10, 2));
    EXPECT_EQ(task.GetCapacity(), 10);
    EXPECT_EQ(task.GetItems()[0], &items[0]);
    EXPECT_EQ(task.GetItems()[1], &items[1]);
    ASSERT_TRUE(task.Reserve(5, 2));
    EXPECT_EQ(task.GetCapacity(), 10) << "never shrinks";
}

} // namespace
