#include "ostrel/support.h"

#include "ostrel/core/coresettings.h"
#include "ostrel/core/job.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"

#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrel;
using OstrelTest::ScopedTimeProvider;
using OstrelTest::ScriptedTime;

namespace {

std::vector<std::string>* g_order = nullptr;

struct NamedJob : Job {
    explicit NamedJob(const char* name) : Job(name) {}
    void Work() override {
        if (g_order)
            g_order->push_back(GetName().CStr());
        if (requeue > 0) {
            --requeue;
            MakeReady();
        }
    }
    int requeue = 0;
};

struct SuspendedJob : Job {
    explicit SuspendedJob(const char* name) : Job(name) {}
    void Work() override {
        if (g_order)
            g_order->push_back(GetName().CStr());
    }
    void SuspendedPoll() override {
        if (wake)
            MakeReady();
    }
    bool wake = false;
};

struct OrderScope {
    OrderScope() { g_order = &order; }
    ~OrderScope() { g_order = nullptr; }
    std::vector<std::string> order;
};

NamedJob* Waiting(const char* name, uint32_t delay) {
    auto* job = new NamedJob(name);
    job->Wait(delay);
    return job;
}

TEST(Scheduler, OrderingOnTheInjectedClock) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    OrderScope trace;
    {
        Scheduler scheduler;
        scheduler.Queue(Waiting("late", 50));
        scheduler.Queue(Waiting("equal1", 20));
        scheduler.Queue(Waiting("equal2", 20));
        scheduler.Queue(new NamedJob("ready1"));
        scheduler.Queue(new NamedJob("ready2"));
        scheduler.Queue(new NamedJob("front"), true);
        auto* suspended = new SuspendedJob("suspended");
        suspended->Suspend();
        scheduler.Queue(suspended);
        auto* again = new NamedJob("again");
        again->requeue = 2;
        scheduler.Queue(again);
        EXPECT_EQ(scheduler.GetTotalQueueSize(), 8u);
        EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 8u);

        scheduler.Dispatch(Time::kInfinite, 0);
        EXPECT_EQ(trace.order, (std::vector<std::string>{"front", "ready1", "ready2", "again", "again", "again"}));
        trace.order.clear();

        time.Advance(20);
        suspended->wake = true;
        scheduler.Dispatch(Time::kInfinite, 0);
        EXPECT_EQ(trace.order, (std::vector<std::string>{"equal1", "equal2", "suspended"}));
        trace.order.clear();

        time.Advance(29);
        scheduler.Dispatch(Time::kInfinite, 0);
        EXPECT_TRUE(trace.order.empty());
        time.Advance(1);
        scheduler.Dispatch(Time::kInfinite, 0);
        EXPECT_EQ(trace.order, (std::vector<std::string>{"late"}));
        EXPECT_EQ(scheduler.GetTotalQueueSize(), 0u);
        EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);
        EXPECT_EQ(scheduler.GetJobsWaterMark().GetHigh(), 8u);
    }
}

struct AlwaysRun : Job {
    AlwaysRun() : Job("Transport") {}
    void Work() override {
        ++runs;
        MarkComplete();
    }
    int runs = 0;
};

TEST(Scheduler, AlwaysRunJobsRunTwicePerDispatchAndStay) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    Scheduler scheduler;
    auto* job = new AlwaysRun();
    job->AcquireRef(); // the test keeps one to read it
    scheduler.AddAlwaysRun(job);
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(job->runs, 2);
    scheduler.Dispatch(Time::kInfinite, Scheduler::kAlwaysRunOnly);
    EXPECT_EQ(job->runs, 4);
    Scheduler::SetCurrent(&scheduler);
    Scheduler::RunAlwaysRunNow();
    EXPECT_EQ(job->runs, 5);
    Scheduler::SetCurrent(nullptr);
    EXPECT_EQ(job->GetState(), Job::Initial);
    EXPECT_EQ(job->GetRefCount(), 2u);
    scheduler.RemoveAlwaysRun(job);
    EXPECT_EQ(job->GetRefCount(), 1u);
    job->ReleaseRef();
}

struct DeletingJob : Job {
    DeletingJob(Scheduler& s) : Job("Deleter"), scheduler(s) {}
    void Work() override {
        result = scheduler.DeleteJob(victim);
    }
    Scheduler& scheduler;
    Job* victim = nullptr;
    bool result = false;
};

TEST(Scheduler, DeleteJobWherePresentAndOfTheCurrentJob) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    OrderScope trace;
    Scheduler scheduler;
    auto* unknown = new NamedJob("unknown");
    EXPECT_FALSE(scheduler.DeleteJob(unknown));
    unknown->ReleaseRef();

    auto* waiting = Waiting("waiting", 10);
    scheduler.Queue(waiting);
    EXPECT_TRUE(scheduler.HasJob(waiting));
    EXPECT_TRUE(scheduler.DeleteJob(waiting));
    EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);

    // A job deletes the one after it while that one waits in the ready queue, and a job
    // deletes itself while it is the current job.
    auto* deleter = new DeletingJob(scheduler);
    auto* victim = new NamedJob("victim");
    deleter->victim = victim;
    scheduler.Queue(deleter);
    scheduler.Queue(victim);
    deleter->AcquireRef();
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_TRUE(deleter->result);
    EXPECT_TRUE(trace.order.empty());
    EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);

    deleter->Reset();
    deleter->victim = deleter;
    deleter->result = false;
    deleter->AcquireRef();
    scheduler.Queue(deleter);
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_FALSE(deleter->result); // a running job is no longer the scheduler's to take back
    EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);
    EXPECT_EQ(deleter->GetRefCount(), 1u);
    deleter->ReleaseRef();
}

TEST(Scheduler, DeleteJobOfTheCurrentJobBeforeItRuns) {
    OrderScope trace;
    Scheduler scheduler;
    auto* job = new NamedJob("current");
    job->SetNeedsCoreLock(true);
    job->AcquireRef();
    scheduler.Queue(job);
    // The dispatcher takes the job, then waits for the core lock the test holds.
    GetCoreLock().Enter();
    std::thread dispatcher([&] { scheduler.Dispatch(Time::kInfinite, 0); });
    while (scheduler.GetTotalQueueSize() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(scheduler.DeleteJob(job));
    GetCoreLock().Leave();
    dispatcher.join();
    EXPECT_TRUE(trace.order.empty());
    EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);
    EXPECT_EQ(job->GetRefCount(), 1u);
    job->ReleaseRef();
}

TEST(Scheduler, QueueingARunningOrCompleteJobFilesNothingAndCountsNothing) {
    Scheduler scheduler;
    for (uint32_t state : {uint32_t(Job::Running), uint32_t(Job::Complete)}) {
        auto* job = new NamedJob("x");
        job->SetState(Job::Ready);
        job->SetState(state);
        job->AcquireRef();
        scheduler.Queue(job);
        EXPECT_EQ(scheduler.GetTotalQueueSize(), 0u);
        EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);
        EXPECT_EQ(job->GetRefCount(), 1u);
        job->ReleaseRef();
    }
}

TEST(Scheduler, DestructionReleasesQueuedJobsWithoutRunningThem) {
    OrderScope trace;
    auto* a = Waiting("a", 100000);
    auto* b = new NamedJob("b");
    a->AcquireRef();
    b->AcquireRef();
    {
        Scheduler scheduler;
        scheduler.Queue(a);
        scheduler.Queue(b);
    }
    EXPECT_TRUE(trace.order.empty());
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(b->GetRefCount(), 1u);
    a->ReleaseRef();
    b->ReleaseRef();
}

TEST(Scheduler, LongDelayLineOnlyFromTheSecondDispatchAndBeyondOneSecond) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    Scheduler scheduler;
    auto longDelays = [] {
        int n = 0;
        for (const std::string& line : OstrelTest::Capture().Take())
            n += line.find("A long delay has been observed between two calls to Scheduler::Dispatch") != std::string::npos;
        return n;
    };
    OstrelTest::Capture().Take();
    time.Advance(5000);
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(longDelays(), 0);
    time.Advance(1000);
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(longDelays(), 0);
    time.Advance(1500);
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(longDelays(), 1);
    EXPECT_EQ(scheduler.GetDispatchUnit().GetSampleCount(), 2u);
}

struct Busy : Job {
    Busy(ScriptedTime& t, uint32_t ms) : Job("Busy"), time(t), ms(ms) {}
    void Work() override { time.Advance(ms); }
    ScriptedTime& time;
    uint32_t ms;
};

TEST(Scheduler, BusyRatioIsIntegerPercent) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    Scheduler scheduler;
    scheduler.Queue(new Busy(time, 10));
    scheduler.Dispatch(Time::kInfinite, 0); // busy 10
    time.Advance(20);                      // idle 20
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(scheduler.GetBusyRatioWaterMark().GetCurrent(), 33u); // 10*100/30
}

TEST(Scheduler, BlockingDispatchSleepsAndWakesWhenAJobIsQueued) {
    Scheduler scheduler;
    auto begin = std::chrono::steady_clock::now();
    scheduler.Dispatch(100, Scheduler::kWaitForWork);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, std::chrono::milliseconds(95));
    EXPECT_LT(took, std::chrono::milliseconds(1000));

    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran{0};
        struct Marker : Job {
            explicit Marker(std::atomic<int>& r) : Job("Marker"), ran(r) {}
            void Work() override { ran.fetch_add(1); }
            std::atomic<int>& ran;
        };
        std::vector<std::thread> queuers;
        for (int i = 0; i < threads; ++i)
            queuers.emplace_back([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                scheduler.Queue(new Marker(ran));
            });
        auto start = std::chrono::steady_clock::now();
        while (ran.load() < threads && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            scheduler.Dispatch(2000, Scheduler::kWaitForWork | 0);
        for (auto& t : queuers)
            t.join();
        EXPECT_EQ(ran.load(), threads);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
    }
}

// A queueing while a signal is still pending does not signal again; no wake-up may be lost
// for it. Each round queues two jobs and waits for both, while the dispatcher sleeps on
// its event between rounds: a lost wake-up leaves a round waiting until the deadline.
TEST(Scheduler, NoWakeUpIsLostWhileASignalIsPending) {
    struct Counted : Job {
        explicit Counted(std::atomic<int>& r) : Job("Counted"), ran(r) {}
        void Work() override { ran.fetch_add(1); }
        std::atomic<int>& ran;
    };
    Scheduler scheduler;
    std::atomic<int> ran{0};
    std::atomic<bool> done{false};
    std::atomic<int> slowRounds{0};
    constexpr int kRounds = 100;
    std::thread producer([&] {
        for (int round = 1; round <= kRounds; ++round) {
            scheduler.Queue(new Counted(ran));
            scheduler.Queue(new Counted(ran));
            auto start = std::chrono::steady_clock::now();
            while (ran.load() < 2 * round) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500)) {
                    slowRounds.fetch_add(1);
                    while (ran.load() < 2 * round)
                        std::this_thread::yield();
                    break;
                }
                std::this_thread::yield();
            }
        }
        done = true;
        scheduler.Queue(new Counted(ran)); // wakes the last wait
    });
    while (!done.load())
        scheduler.Dispatch(2000, Scheduler::kWaitForWork);
    producer.join();
    scheduler.Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(ran.load(), 2 * kRounds + 1);
    EXPECT_EQ(slowRounds.load(), 0);
}

TEST(Scheduler, WorkerThreadDispatchesOnItsOwn) {
    for (int producers : {1, 4}) {
        SCOPED_TRACE(producers);
        std::atomic<int> ran{0};
        struct Marker : Job {
            explicit Marker(std::atomic<int>& r) : Job("Marker"), ran(r) {}
            void Work() override { ran.fetch_add(1); }
            std::atomic<int>& ran;
        };
        Scheduler scheduler;
        EXPECT_TRUE(scheduler.StartThreads());
        EXPECT_FALSE(scheduler.StartThreads());
        EXPECT_TRUE(scheduler.HasThreads());
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                    scheduler.Queue(new Marker(ran));
            });
        for (auto& t : threads)
            t.join();
        auto start = std::chrono::steady_clock::now();
        while (ran.load() < producers * 50 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(ran.load(), producers * 50);
        EXPECT_TRUE(scheduler.StopThreads());
        EXPECT_EQ(scheduler.GetJobsWaterMark().GetCurrent(), 0u);
    }
}

TEST(Scheduler, DumpListsTheQueues) {
    ScriptedTime time(1000);
    ScopedTimeProvider use(&time);
    Scheduler scheduler;
    scheduler.Queue(Waiting("w", 5));
    scheduler.Queue(new NamedJob("r"));
    OstrelTest::Capture().Take();
    scheduler.Dump(TraceLog::TRACE_ALWAYS);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_NE(lines[0].find("Content of waiting queue"), std::string::npos);
    EXPECT_NE(lines[1].find("At time "), std::string::npos);
    EXPECT_NE(lines[2].find("Job w"), std::string::npos);
    EXPECT_NE(lines[5].find("Content of ready queue:"), std::string::npos);
    EXPECT_NE(lines.back().find("Content of suspended queue:"), std::string::npos);
}

} // namespace
