#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, SpinCountsOfTheConstructors) {
    EXPECT_EQ(Kestle::CriticalSection().SpinCount(), 4096u);
    EXPECT_EQ(Kestle::CriticalSection(-1).SpinCount(), 4096u);
    EXPECT_EQ(Kestle::CriticalSection(0).SpinCount(), 0u);
    EXPECT_EQ(Kestle::CriticalSection(100).SpinCount(), 100u);
    EXPECT_EQ(Kestle::CriticalSection(Kestle::CriticalSection::NoSpin{}).SpinCount(), 0u);
}

TEST(CriticalSection, ScopedLockIsReentrantAndAcceptsNull) {
    Kestle::CriticalSection cs;
    {
        Kestle::ScopedLock outer(&cs);
        Kestle::ScopedLock inner(&cs);
        Kestle::ScopedLock none(nullptr);
        bool other = true;
        std::thread([&] { other = cs.TryEnter(); }).join();
        EXPECT_FALSE(other);
    }
    bool other = false;
    std::thread([&] {
        other = cs.TryEnter();
        if (other)
            cs.Leave();
    }).join();
    EXPECT_TRUE(other);
}

TEST(CriticalSection, GuardsSharedCounter) {
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        Kestle::CriticalSection cs;
        int64_t counter = 0;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i = 0; i < 10000; ++i) {
                    Kestle::ScopedLock hold(&cs);
                    ++counter;
                }
            });
        for (auto& th : pool)
            th.join();
        EXPECT_EQ(counter, threads * 10000);
    }
}

} // namespace
