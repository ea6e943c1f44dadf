#include "engine/object/enginethreadcontext.h"
#include "system/loading/loading.h"
#include "system/loading/loadingthread.h"

#include "kestle/containers/containerfault.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/memoryinterface.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threaderrorstate.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Reaches the queues for placeholders, as the data loader's take-from-the-middle does.
struct LoadingThreadTestAccess {
    // Replaces every queued normal request with a null placeholder, appends the
    // requests to out and returns how many it took.
    static int32_t TakeAllFromMiddle(LoadingThread* t, std::vector<LoadingRequest*>& out) {
        t->Lock();
        int32_t n = t->m_normal.Count();
        int32_t taken = 0;
        for (int32_t i = 0; i < n; ++i) {
            LoadingRequest* r = nullptr;
            t->m_normal.PeekAt(r, i);
            if (r) {
                out.push_back(r);
                t->m_normal.ReplaceAt(nullptr, i);
                ++taken;
            }
        }
        t->Unlock();
        return taken;
    }
    static int32_t NormalCount(LoadingThread* t) {
        t->Lock();
        int32_t n = t->m_normal.Count();
        t->Unlock();
        return n;
    }
};

namespace {

using namespace std::chrono_literals;

// Waits up to 10 s for the condition.
template <typename F>
bool WaitFor(F condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// A callback that holds the loading thread until opened.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};

    static void Run(void* user) {
        Gate* g = static_cast<Gate*>(user);
        g->entered = true;
        WaitFor([g] { return g->open.load(); });
    }
};

// Records the order in which callbacks run on the loading thread.
struct Recorder {
    std::mutex lock;
    std::vector<int> order;
    struct Item {
        Recorder* recorder;
        int id;
    };
    static void Run(void* user) {
        Item* item = static_cast<Item*>(user);
        std::lock_guard<std::mutex> hold(item->recorder->lock);
        item->recorder->order.push_back(item->id);
    }
};

void Count(void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

// A fixture with the one loading thread running, over the thread set-up that
// the system start-up makes.
class LoadingThreadRunning : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registry.Initialize());
        Kestle::SetThreadContextRegistry(&m_registry);
        ASSERT_TRUE(m_errors.StartUp(&m_registry));
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
        ASSERT_EQ(LoadingControl::GetThread(), nullptr);
        ASSERT_TRUE(LoadingThread::Start());
        thread = LoadingControl::GetThread();
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(System::Thread::GetRoleThread(LoadingThread::kRole), thread);
    }
    void TearDown() override {
        LoadingControl::SetPublishPendingHook(nullptr);
        LoadingControl::Shutdown();
        EXPECT_EQ(LoadingControl::GetThread(), nullptr);
        System::Thread::ShutdownRoles();
        System::ThreadLocal::ResetReservations();
        m_errors.ShutDown();
        Kestle::SetThreadContextRegistry(nullptr);
    }

    Kestle::ThreadContextRegistry m_registry;
    Kestle::ThreadErrorState m_errors;

    // Submits a callback request with the given priority word.
    void Submit(LoadingCallback callback, void* user, int32_t priority) {
        LoadingRequest* r = thread->TakeFreeRequest(true);
        r->callback = callback;
        r->kind = LoadingRequest::kKindCallback;
        r->user = user;
        r->priority = priority;
        thread->SubmitRequest(r);
    }

    LoadingThread* thread = nullptr;
};

// A loading thread object that never runs: its queues are inspected directly.
class LoadingThreadIdle : public ::testing::Test {
protected:
    void SetUp() override {
        thread = System::Memory::NewObject<LoadingThread>(nullptr);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(thread->Initialise());
    }
    void TearDown() override { System::Memory::DeleteObject(thread); }

    LoadingThread* thread = nullptr;
};

TEST_F(LoadingThreadIdle, SequenceNumbersCountEveryTakenRequestOnly) {
    std::vector<LoadingRequest*> taken;
    for (uint32_t expected = 1; expected <= 3; ++expected) {
        LoadingRequest* r = thread->TakeFreeRequest(false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sequence, expected);
        taken.push_back(r);
    }
    std::atomic<int> ran{0};
    thread->QueueCallback(&Count, &ran);  // sequence 4, queued
    EXPECT_TRUE(thread->HasFreeRequests(0));
    EXPECT_TRUE(thread->HasFreeRequests(1020));
    EXPECT_FALSE(thread->HasFreeRequests(1021));
    while (LoadingRequest* r = thread->TakeFreeRequest(false))
        taken.push_back(r);
    EXPECT_EQ(taken.back()->sequence, 1024u);
    EXPECT_EQ(thread->TakeFreeRequest(false), nullptr);  // uses up no number
    EXPECT_TRUE(thread->HasFreeRequests(0));
    EXPECT_FALSE(thread->HasFreeRequests(1));
    thread->RecycleRequest(taken[0]);
    LoadingRequest* again = thread->TakeFreeRequest(false);
    ASSERT_EQ(again, taken[0]);
    EXPECT_EQ(again->sequence, 1025u);
    taken[0] = again;
    for (LoadingRequest* r : taken)
        thread->RecycleRequest(r);
    EXPECT_FALSE(thread->HasFreeRequests(1024));  // one still queued
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(LoadingThreadIdle, RecyclingClearsTheRecord) {
    LoadingRequest* r = thread->TakeFreeRequest(false);
    int user = 0;
    r->callback = &Count;
    r->kind = LoadingRequest::kKindCallback;
    r->user = &user;
    r->priority = 5;
    r->cancelled = 1;
    thread->RecycleRequest(r);
    // The pool is first in, first out: take everything to reach the record again.
    LoadingRequest* back = nullptr;
    std::vector<LoadingRequest*> all;
    while (LoadingRequest* x = thread->TakeFreeRequest(false)) {
        all.push_back(x);
        if (x == r)
            back = x;
    }
    ASSERT_EQ(back, r);
    EXPECT_EQ(back->callback, nullptr);
    EXPECT_EQ(back->user, nullptr);
    EXPECT_EQ(back->priority, 0);
    EXPECT_EQ(back->cancelled, 0);
    for (LoadingRequest* x : all)
        thread->RecycleRequest(x);
}

struct Counted {
    static std::atomic<int> destroyed;
    int payload = 7;
    ~Counted() { destroyed.fetch_add(1); }
};
std::atomic<int> Counted::destroyed{0};

TEST_F(LoadingThreadIdle, ReleasingWithoutPendingDeletionsLeavesTheWorkEventAlone) {
    EXPECT_FALSE(thread->HasWork());
    thread->ReleaseDeferredDeletes();
    EXPECT_FALSE(thread->HasWork());
    Counted::destroyed = 0;
    ASSERT_TRUE(thread->DeferDelete(System::Memory::NewObject<Counted>(nullptr)));
    EXPECT_EQ(thread->GetPendingDeletions(), 1);
    EXPECT_FALSE(thread->HasWork());
    thread->ReleaseDeferredDeletes();
    EXPECT_TRUE(thread->HasWork());
    EXPECT_EQ(thread->GetPendingDeletions(), 0);
    EXPECT_EQ(Counted::destroyed.load(), 0);  // the thread never ran
}

// A memory layer that refuses every allocation while it is installed.
class RefusingLayer : public Kestle::MemoryInterface {
public:
    RefusingLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~RefusingLayer() override { Remove(); }
    void* Allocate(uint32_t, size_t, Kestle::Allocator*, void*, const char*, const char*, uint32_t,
                   const char*) override {
        return nullptr;
    }
    void* AllocateAligned(uint32_t, size_t, size_t, Kestle::Allocator*, void*, const char*, const char*, uint32_t,
                          const char*) override {
        return nullptr;
    }
};

TEST_F(LoadingThreadIdle, DeferredDeleteThatCannotBeQueuedKeepsTheObjectAlive) {
    Counted::destroyed = 0;
    Counted* object = System::Memory::NewObject<Counted>(nullptr);
    ASSERT_NE(object, nullptr);
    static int faults;
    faults = 0;
    Kestle::ContainerFaultHandler previous =
        Kestle::SetContainerFaultHandler([](const char*, const char*, unsigned) { ++faults; });
    {
        RefusingLayer refuse;  // the empty queue cannot get its first 1024 slots
        EXPECT_FALSE(thread->DeferDelete(object));
    }
    Kestle::SetContainerFaultHandler(previous);
#ifndef NDEBUG
    EXPECT_EQ(faults, 1);  // debug builds report the leak
#endif
    EXPECT_EQ(thread->GetLeakedDeletions(), 1);
    EXPECT_EQ(thread->GetPendingDeletions(), 0);
    EXPECT_EQ(Counted::destroyed.load(), 0);
    EXPECT_EQ(object->payload, 7);  // still alive, never destroyed on the caller
    System::Memory::DeleteObject(object);

    // With memory back, the queue grows and takes objects again.
    ASSERT_TRUE(thread->DeferDelete(System::Memory::NewObject<Counted>(nullptr)));
    EXPECT_EQ(thread->GetPendingDeletions(), 1);
}

TEST(Loading, ReleaseWaitersWithoutALoadingThreadDoesNothing) {
    ASSERT_EQ(LoadingControl::GetThread(), nullptr);
    LoadingControl::ReleaseWaiters();
    LoadingControl::Shutdown();
    EXPECT_EQ(LoadingControl::GetThread(), nullptr);
}

TEST_F(LoadingThreadRunning, PriorityRequestsRunBeforeEarlierNormalOnes) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    Recorder rec;
    std::vector<Recorder::Item> items;
    items.reserve(6);
    const int32_t priorities[] = {0, 0, 1, 0, 7, 1};
    for (int i = 0; i < 6; ++i)
        items.push_back({&rec, i});
    for (int i = 0; i < 6; ++i)
        Submit(&Recorder::Run, &items[size_t(i)], priorities[i]);
    gate.open = true;
    thread->WaitUntilIdle();
    EXPECT_EQ(rec.order, (std::vector<int>{2, 4, 5, 0, 1, 3}));
}

TEST_F(LoadingThreadRunning, FullPriorityQueueFallsBackToTheNormalQueue) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    std::atomic<int> ran{0};
    for (int i = 0; i < LoadingThread::kPriorityCapacity + 1; ++i)
        Submit(&Count, &ran, 1);
    gate.open = true;
    thread->WaitUntilIdle();
    EXPECT_EQ(ran.load(), LoadingThread::kPriorityCapacity + 1);
    EXPECT_TRUE(thread->HasFreeRequests(LoadingThread::kRequestCount));
}

TEST_F(LoadingThreadRunning, NoRequestIsLostWithEveryRecordOutstandingBesidePlaceholders) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    // Fill the normal queue, then take every request out of the middle: the
    // queue is full of placeholders and the records are back in our hands.
    std::atomic<int> ran{0};
    for (int i = 0; i < LoadingThread::kRequestCount - 1; ++i)
        Submit(&Count, &ran, 0);
    std::vector<LoadingRequest*> taken;
    ASSERT_EQ(LoadingThreadTestAccess::TakeAllFromMiddle(thread, taken), LoadingThread::kRequestCount - 1);
    // Every record is out: the gate's and our 1023, queued only as placeholders.
    ASSERT_EQ(thread->TakeFreeRequest(false), nullptr);
    EXPECT_EQ(LoadingThreadTestAccess::NormalCount(thread), LoadingThread::kRequestCount - 1);
    for (LoadingRequest* r : taken)
        thread->SubmitRequest(r);
    gate.open = true;
    thread->WaitUntilIdle();
    EXPECT_EQ(ran.load(), LoadingThread::kRequestCount - 1);
    EXPECT_TRUE(thread->HasFreeRequests(LoadingThread::kRequestCount));
}

TEST_F(LoadingThreadRunning, CallbacksFromSeveralThreadsGetUniqueSequenceNumbers) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const int perThread = 600;  // more than the pool: takers must wait for recycling
        std::atomic<int> ran{0};
        std::vector<std::vector<uint32_t>> seen(static_cast<size_t>(threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    LoadingRequest* r = thread->TakeFreeRequest(true);
                    seen[size_t(t)].push_back(r->sequence);
                    r->callback = &Count;
                    r->kind = LoadingRequest::kKindCallback;
                    r->user = &ran;
                    thread->SubmitRequest(r);
                }
            });
        }
        for (std::thread& w : workers)
            w.join();
        thread->WaitUntilIdle();
        EXPECT_EQ(ran.load(), threads * perThread);
        std::set<uint32_t> all;
        for (const auto& v : seen) {
            EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
            all.insert(v.begin(), v.end());
        }
        EXPECT_EQ(all.size(), size_t(threads * perThread));
        EXPECT_EQ(*all.rbegin() - *all.begin() + 1, uint32_t(threads * perThread));
    }
}

TEST_F(LoadingThreadRunning, QueueCallbackFromFourThreads) {
    std::atomic<int> ran{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                LoadingControl::QueueCallback(&Count, &ran);
        });
    }
    for (std::thread& w : workers)
        w.join();
    LoadingControl::WaitUntilIdle();
    EXPECT_EQ(ran.load(), 2000);
}

struct IdleProbe {
    static std::atomic<int> publishes;
    static std::atomic<int> done;
    static std::atomic<int> submitted;
    static std::atomic<bool> early;
    static void Publish() {
        publishes.fetch_add(1);
        if (done.load() != submitted.load())
            early = true;
    }
    static void Work(void*) {
        std::this_thread::sleep_for(50us);
        done.fetch_add(1);
    }
};
std::atomic<int> IdleProbe::publishes{0};
std::atomic<int> IdleProbe::done{0};
std::atomic<int> IdleProbe::submitted{0};
std::atomic<bool> IdleProbe::early{false};

TEST_F(LoadingThreadRunning, WaitUntilIdleNeverReturnsWhileARequestIsCurrent) {
    LoadingControl::SetPublishPendingHook(&IdleProbe::Publish);
    IdleProbe::publishes = 0;
    LoadingControl::WaitUntilIdle();  // nothing queued: returns at once, after publishing
    EXPECT_EQ(IdleProbe::publishes.load(), 1);
    for (int round = 0; round < 50; ++round) {
        IdleProbe::done = 0;
        IdleProbe::submitted = 20;
        for (int i = 0; i < 20; ++i)
            LoadingControl::QueueCallback(&IdleProbe::Work, nullptr);
        LoadingControl::WaitUntilIdle();
        EXPECT_EQ(IdleProbe::done.load(), 20);
    }
    EXPECT_FALSE(IdleProbe::early.load());
    EXPECT_EQ(IdleProbe::publishes.load(), 51);
}

TEST_F(LoadingThreadRunning, DeferredDeletesWaitForTheirRelease) {
    Counted::destroyed = 0;
    const int n = 2500;  // the queue grows twice by 1024
    LoadingControl::Lock();
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(LoadingControl::DeferDelete(System::Memory::NewObject<Counted>(nullptr)));
    LoadingControl::ReleaseDeferredDeletes();
    LoadingControl::Unlock();
    LoadingControl::WaitForDeletes();
    EXPECT_EQ(Counted::destroyed.load(), n);
    EXPECT_FALSE(LoadingControl::IsDeleting());
    EXPECT_EQ(thread->GetPendingDeletions(), 0);

    // Deferred but never released: nothing happens, even when the thread wakes.
    ASSERT_TRUE(LoadingControl::DeferDelete(System::Memory::NewObject<Counted>(nullptr)));
    std::atomic<int> ran{0};
    LoadingControl::QueueCallback(&Count, &ran);
    LoadingControl::WaitUntilIdle();
    EXPECT_EQ(Counted::destroyed.load(), n);
    LoadingControl::ReleaseDeferredDeletes();
    LoadingControl::WaitForDeletes();
    EXPECT_EQ(Counted::destroyed.load(), n + 1);
}

void ReadVisibilityMask(void* user) {
    *static_cast<std::atomic<uintptr_t>*>(user) = Engine::ThreadContext::GetVisibilityMask();
}

TEST_F(LoadingThreadRunning, SeesUnpublishedObjects) {
    std::atomic<uintptr_t> mask{0};
    LoadingControl::QueueCallback(&ReadVisibilityMask, &mask);
    LoadingControl::WaitUntilIdle();
    EXPECT_EQ(mask.load(), ~uintptr_t(0));
    EXPECT_EQ(Engine::ThreadContext::GetVisibilityMask(), 0u); // the caller's stays closed
}

TEST_F(LoadingThreadRunning, LoadsCountAsBusyUntilFinished) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    EXPECT_FALSE(Engine::IsLoadingBusy());  // a callback is no load
    std::atomic<int> loaded{0};
    ASSERT_TRUE(thread->QueueRequest(&Count, &loaded, 0));
    ASSERT_TRUE(thread->QueueRequest(&Count, &loaded, 1));
    EXPECT_TRUE(Engine::IsLoadingBusy());
    gate.open = true;
    thread->WaitUntilIdle();
    EXPECT_EQ(loaded.load(), 2);
    EXPECT_FALSE(Engine::IsLoadingBusy());
}

TEST_F(LoadingThreadRunning, LoadAndWaitReturnsOnlyAfterItsOwnLoad) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    std::atomic<int> loaded{0};
    auto waiter = std::async(std::launch::async, [&] { thread->LoadAndWait(&Count, &loaded); });
    // Priority requests taken later run first: once the first of them has
    // finished, the completed sequence is past the load's, but the load has
    // not run yet. The wait must go on.
    ASSERT_TRUE(WaitFor([&] { return !thread->HasFreeRequests(LoadingThread::kRequestCount - 1); }));
    std::atomic<int> quick{0};
    Submit(&Count, &quick, 1);
    Gate second;
    Submit(&Gate::Run, &second, 1);
    gate.open = true;
    ASSERT_TRUE(WaitFor([&] { return second.entered.load(); }));
    EXPECT_EQ(quick.load(), 1);
    EXPECT_GT(thread->GetCompletedSequence(), 2);
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(loaded.load(), 0);
    second.open = true;
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(loaded.load(), 1);
}

TEST_F(LoadingThreadRunning, ReleaseWaitersEndsEveryWaitForASequence) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    std::atomic<int> loaded{0};
    auto waiter = std::async(std::launch::async, [&] { thread->LoadAndWait(&Count, &loaded); });
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    LoadingControl::ReleaseWaiters();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(thread->GetCompletedSequence(), LoadingThread::kAllCompleted);
    thread->LoadAndWait(&Count, &loaded);  // ends at once as well
    gate.open = true;
    thread->WaitUntilIdle();
    EXPECT_EQ(thread->GetCompletedSequence(), LoadingThread::kAllCompleted);
    EXPECT_EQ(loaded.load(), 2);
}

TEST_F(LoadingThreadRunning, StopWaitsForTheRequestInFlight) {
    Gate gate;
    Submit(&Gate::Run, &gate, 0);
    ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
    std::atomic<int> later{0};
    LoadingControl::QueueCallback(&Count, &later);
    auto stopper = std::async(std::launch::async, [&] { return thread->Stop(); });
    EXPECT_EQ(stopper.wait_for(20ms), std::future_status::timeout);
    EXPECT_TRUE(WaitFor([&] { return thread->IsStopping(); }));
    gate.open = true;
    ASSERT_EQ(stopper.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(stopper.get());
    EXPECT_EQ(later.load(), 0);  // the pass ended early
    // The gate's record went back to the pool; the queued one stays queued.
    EXPECT_TRUE(thread->HasFreeRequests(LoadingThread::kRequestCount - 1));
    EXPECT_FALSE(thread->HasFreeRequests(LoadingThread::kRequestCount));
}

} // namespace
