#include "engine/task/jointask.h"
#include "engine/task/periodicupdatemanager.h"
#include "tasktestsupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Engine;

namespace {

int64_t g_periodicNow = 0;
int64_t Now(void*) { return g_periodicNow; }

struct Entry : PeriodicUpdateEntry {
    void Update() override { ++updates; }
    std::atomic<int> updates{0};
};

TEST(PeriodicUpdate, SetDueInTable) {
    PeriodicUpdateManager manager;
    manager.SetTimeSource(&Now, nullptr);
    struct Case {
        int64_t due, now;
        float seconds;
        bool fromPrevious;
        int64_t expected;
    } cases[] = {
        {1000, 1100, 0.5f, true, 16000},
        {1000, 20000, 0.5f, true, 35000}, // missed periods are skipped
        {1000, 1100, 0.5f, false, 16100},
        {0, 0, 1.0f / 3.0f, false, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        Entry entry;
        entry.SetManager(&manager);
        entry.SetDueTime(c.due);
        g_periodicNow = c.now;
        entry.SetDueIn(c.seconds, c.fromPrevious);
        EXPECT_EQ(entry.GetDueTime(), c.expected);
        EXPECT_TRUE(manager.IsUnsorted());
    }
    g_periodicNow = 500;
    Entry entry;
    entry.SetManager(&manager);
    entry.SetDueNow();
    EXPECT_EQ(entry.GetDueTime(), 500);
}

// Runs the manager's pair of tasks once, on the calling thread.
void RunOnce(PeriodicUpdateManager& manager, System::TaskThread& thread) {
    System::JoinTask root;
    manager.ChainAfter(&root);
    root.Start();
    while (System::Task* task = System::GetTaskScheduler()->GetTask(&thread))
        thread.RunTask(task);
    root.ClearSuccessors();
}

TEST(PeriodicUpdate, OnlyEntriesDueStrictlyBeforeNowAreUpdated) {
    PeriodicUpdateManager manager;
    manager.SetTimeSource(&Now, nullptr);
    System::TaskThread thread;
    const int64_t dues[] = {300, 0, 100, 200, 200, 500};
    std::vector<std::unique_ptr<Entry>> entries;
    for (int64_t due : dues) {
        entries.push_back(std::make_unique<Entry>());
        entries.back()->SetManager(&manager);
        entries.back()->SetDueTime(due);
        entries.back()->Register();
        entries.back()->Register();
    }
    EXPECT_EQ(manager.GetEntries().GetSize(), 6u) << "registered once";
    g_periodicNow = 200;
    RunOnce(manager, thread);
    const int expected[] = {0, 1, 1, 0, 0, 0}; // 200 == now is not due
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i]->updates, expected[i]) << i;
    EXPECT_FALSE(manager.IsUnsorted());
    for (size_t i = 1; i < manager.GetEntries().GetSize(); ++i)
        EXPECT_LE(manager.GetEntries()[i - 1]->GetDueTime(), manager.GetEntries()[i]->GetDueTime());

    // Removal keeps a sorted array sorted.
    entries[3]->Unregister();
    EXPECT_FALSE(entries[3]->IsRegistered());
    EXPECT_EQ(entries[3]->GetManager(), nullptr);
    std::vector<int64_t> order;
    for (PeriodicUpdateEntry* e : manager.GetEntries())
        order.push_back(e->GetDueTime());
    EXPECT_EQ(order, (std::vector<int64_t>{0, 100, 200, 300, 500}));

    // Nothing due: the update task completes at schedule time, no thread takes it.
    g_periodicNow = 0;
    RunOnce(manager, thread);
    EXPECT_EQ(entries[1]->updates, 1);
    EXPECT_EQ(manager.GetUpdateTask()->GetState(), System::Task::kUnscheduled);
}

TEST(PeriodicUpdate, ManyEntriesOnTaskThreadsAndManagerDestruction) {
    auto manager = std::make_unique<PeriodicUpdateManager>();
    manager->SetTimeSource(&Now, nullptr);
    std::vector<std::unique_ptr<Entry>> entries(500);
    for (auto& e : entries) {
        e = std::make_unique<Entry>();
        e->SetManager(manager.get());
        e->Register();
    }
    g_periodicNow = 1;
    {
        TaskTest::Threads threads(4);
        TaskTest::Recorder recorder;
        TaskTest::RecordTask root(&recorder, "Root"), end(&recorder, "End");
        Kestle::Event done;
        done.Create(false, true);
        end.extra = [&] { done.Set(); };
        manager->ChainAfter(&root)->AddSuccessor(&end);
        root.Start();
        done.Wait();
        for (auto& e : entries)
            ASSERT_EQ(e->updates, 1);
        while (end.GetHandouts() || manager->GetUpdateTask()->GetHandouts() || root.GetHandouts())
            Kestle::Sleep(0);
        manager->GetUpdateTask()->ClearSuccessors();
        root.ClearSuccessors();
    }
    manager.reset();
    EXPECT_FALSE(entries[0]->IsRegistered());
    EXPECT_EQ(entries[0]->GetManager(), nullptr);
}

} // namespace
