#include "kestle/thread/atomic.h"
#include "kestle/thread/conditionvariable.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/event.h"
#include "kestle/thread/eventually.h"
#include "kestle/thread/semaphore.h"
#include "kestle/thread/scopedlock.h"
#include "platform/sync/waitable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using KestleTest::Eventually;

uint32_t WaitersOn(const Kestle::Handle& h) { return h.Object()->WaiterCount(); }

TEST(Event, ManualAndAutoReset) {
    Kestle::Event manual;
    ASSERT_TRUE(manual.Create(false, false));
    EXPECT_FALSE(manual.IsSignalled());
    manual.Set();
    EXPECT_TRUE(manual.IsSignalled());
    EXPECT_TRUE(manual.WaitTimeout(0));  // stays set
    manual.Reset();
    EXPECT_FALSE(manual.WaitTimeout(1));

    Kestle::Event automatic;
    ASSERT_TRUE(automatic.Create(true, true));
    EXPECT_TRUE(automatic.IsSignalled());
    EXPECT_FALSE(automatic.IsSignalled());  // the first wait consumed it

    // One Set releases exactly one of two waiters.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (automatic.WaitTimeout(10000))
                released.fetch_add(1);
        });
    ASSERT_TRUE(Eventually([&] { return WaitersOn(automatic) == 2; }));
    automatic.Set();
    ASSERT_TRUE(Eventually([&] { return released.load() == 1; }));
    EXPECT_EQ(WaitersOn(automatic), 1u);
    EXPECT_FALSE(automatic.IsSignalled());  // handed over, not stored
    automatic.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(Event, PulseReleasesPresentWaitersAndLeavesClear) {
    for (bool autoReset : {false, true}) {
        SCOPED_TRACE(autoReset);
        Kestle::Event e;
        ASSERT_TRUE(e.Create(false, autoReset));
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                if (e.WaitTimeout(10000))
                    released.fetch_add(1);
            });
        ASSERT_TRUE(Eventually([&] { return WaitersOn(e) == 3; }));
        e.Pulse();
        const int expected = autoReset ? 1 : 3;
        ASSERT_TRUE(Eventually([&] { return released.load() == expected; }));
        EXPECT_FALSE(e.IsSignalled());
        e.Set();
        if (autoReset) {
            ASSERT_TRUE(Eventually([&] { return released.load() == 2; }));
            e.Set();
        }
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(released.load(), 3);
    }
}

TEST(Semaphore, CountsMaximumAndTryWait) {
    Kestle::Semaphore s;
    EXPECT_FALSE(s.Create(4, 3));
    ASSERT_TRUE(s.Create(2, 3));
    EXPECT_TRUE(s.TryWait());
    EXPECT_TRUE(s.TryWait());
    EXPECT_FALSE(s.TryWait());  // no count left: a failed wait is not a success
    EXPECT_TRUE(s.Release());
    EXPECT_TRUE(s.Release());
    EXPECT_TRUE(s.Release());
    EXPECT_FALSE(s.Release());  // past the maximum
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.TryWait());

    std::atomic<bool> done{false};
    std::thread waiter([&] {
        s.Wait();
        done = true;
    });
    ASSERT_TRUE(Eventually([&] { return WaitersOn(s) == 1; }));
    EXPECT_FALSE(done.load());
    s.Release();
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(s.TryWait());

    s.Close();
    EXPECT_FALSE(s.TryWait());
    EXPECT_FALSE(s.Release());
}

TEST(WaitForEither, TakesExactlyOne) {
    Kestle::Event first, second;
    ASSERT_TRUE(first.Create(false, true));
    ASSERT_TRUE(second.Create(false, true));
    second.Set();
    EXPECT_FALSE(Kestle::WaitForEither(first, second));
    first.Set();
    second.Set();
    EXPECT_TRUE(Kestle::WaitForEither(first, second));
    EXPECT_TRUE(second.IsSignalled());  // the second stayed set

    Kestle::Semaphore sem;
    ASSERT_TRUE(sem.Create(0, 10));
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = Kestle::WaitForEither(first, sem) ? 1 : 0; });
    ASSERT_TRUE(Eventually([&] { return WaitersOn(first) == 1 && WaitersOn(sem) == 1; }));
    sem.Release();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(WaitersOn(first), 0u);
    EXPECT_FALSE(sem.TryWait());  // handed to the waiter, not kept

    Kestle::Event closed;
    EXPECT_FALSE(Kestle::WaitForEither(closed, first));
}

TEST(WaitForEither, EveryReleaseIsTakenOnceUnderContention) {
    Kestle::Semaphore a, b;
    ASSERT_TRUE(a.Create(0, 100000));
    ASSERT_TRUE(b.Create(0, 100000));
    constexpr int kPerProducer = 2000;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 3; ++c)
        threads.emplace_back([&] {
            while (taken.load() < 2 * kPerProducer) {
                if (a.TryWait() || b.TryWait()) {
                    taken.fetch_add(1);
                    continue;
                }
                if (taken.load() >= 2 * kPerProducer)
                    break;
                // Bounded: a release arrives or the count is complete.
                Platform::Sync::Waitable* both[2] = {a.Object(), b.Object()};
                if (Platform::Sync::Waitable::WaitAny(both, 2, 50) >= 0)
                    taken.fetch_add(1);
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < kPerProducer; ++i)
            a.Release();
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kPerProducer; ++i)
            b.Release();
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(taken.load(), 2 * kPerProducer);
    EXPECT_FALSE(a.TryWait());
    EXPECT_FALSE(b.TryWait());
}

TEST(ConditionVariable, ProducerConsumer) {
    for (int consumers : {1, 3}) {
        SCOPED_TRACE(consumers);
        Kestle::CriticalSection cs;
        Kestle::ConditionVariable cv;
        int queue = 0;
        int consumed = 0;
        constexpr int kItems = 3000;
        std::vector<std::thread> threads;
        for (int c = 0; c < consumers; ++c)
            threads.emplace_back([&] {
                for (;;) {
                    Kestle::ScopedLock hold(&cs);
                    while (queue == 0 && consumed < kItems)
                        cv.Wait(&cs);
                    if (consumed == kItems)
                        return;
                    --queue;
                    ++consumed;
                    if (consumed == kItems)
                        cv.Broadcast();
                }
            });
        for (int i = 0; i < kItems; ++i) {
            Kestle::ScopedLock hold(&cs);
            ++queue;
            cv.Signal();
        }
        {
            // Wake anyone still asleep once everything is queued.
            Kestle::ScopedLock hold(&cs);
            cv.Broadcast();
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(consumed, kItems);
        EXPECT_EQ(cv.Waiters(), 0);
    }
}

TEST(Atomic, InterlockedOperations) {
    int32_t v = 5;
    EXPECT_EQ(Kestle::AtomicAdd(&v, 3), 8);
    EXPECT_EQ(Kestle::AtomicIncrement(&v), 9);
    EXPECT_EQ(Kestle::AtomicExchange(&v, 2), 9);
    EXPECT_EQ(Kestle::AtomicCompareExchange(&v, 3, 7), 2);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Kestle::AtomicCompareExchange(&v, 2, 7), 2);
    EXPECT_EQ(v, 7);

    struct Counted : Kestle::RefCounted {};
    Counted c;
    EXPECT_EQ(c.AddRef(), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                c.AddRef();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(c.RefCount(), 40001);
    for (int i = 0; i < 40000; ++i)
        EXPECT_FALSE(c.Release());
    EXPECT_TRUE(c.Release());
}

} // namespace
