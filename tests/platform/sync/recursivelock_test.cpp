#include "platform/sync/recursivelock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(RecursiveLock, ReentrantForOwnerExclusiveForOthers) {
    Platform::Sync::RecursiveLock lock(4096);
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    EXPECT_TRUE(lock.IsHeldByCaller());
    bool otherGot = true;
    std::thread([&] { otherGot = lock.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    lock.Leave();
    std::thread([&] { otherGot = lock.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);  // one hold remains
    lock.Leave();
    std::thread([&] {
        otherGot = lock.TryEnter();
        if (otherGot)
            lock.Leave();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(RecursiveLock, CountsStayExactUnderContention) {
    for (uint32_t spin : {0u, 4096u}) {
        SCOPED_TRACE(spin);
        Platform::Sync::RecursiveLock lock(spin);
        int64_t counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    lock.Enter();
                    lock.Enter();
                    ++counter;
                    lock.Leave();
                    lock.Leave();
                }
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(counter, 80000);
    }
}

} // namespace
