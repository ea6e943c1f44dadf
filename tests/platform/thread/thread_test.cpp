#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

using namespace Platform;

struct Counter {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> loops{0};
};

// Counts while it runs; sleeps so the suspend signal is delivered promptly under
// every sanitizer.
void CountUntilStopped(void* argument) {
    auto* counter = static_cast<Counter*>(argument);
    while (!counter->stop.load()) {
        counter->loops.fetch_add(1);
        SleepMilliseconds(1);
    }
}

// Waits (bounded) until the counter has moved on by at least `more`.
bool WaitForLoops(const Counter& counter, uint64_t more) {
    uint64_t start = counter.loops.load();
    for (int i = 0; i < 5000; ++i) {
        if (counter.loops.load() >= start + more)
            return true;
        SleepMilliseconds(1);
    }
    return false;
}

TEST(PlatformThread, CreatedSuspendedRunsOnlyAfterResume) {
    Counter counter;
    ThreadHandle* thread = CreateThread(CountUntilStopped, &counter, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(GetThreadId(thread), 0u);
    EXPECT_TRUE(IsThreadAlive(GetThreadId(thread)));
    SleepMilliseconds(20);
    EXPECT_EQ(counter.loops.load(), 0u) << "the entry ran before the first resume";
    EXPECT_FALSE(HasThreadFinished(thread));

    EXPECT_EQ(ResumeThread(thread), 1);
    EXPECT_TRUE(WaitForLoops(counter, 3));
    EXPECT_EQ(ResumeThread(thread), 0) << "resuming a running thread changes nothing";

    EXPECT_FALSE(JoinThread(thread, 10)) << "join must time out while it runs";
    counter.stop = true;
    EXPECT_TRUE(JoinThread(thread, kInfinite));
    EXPECT_TRUE(HasThreadFinished(thread));
    EXPECT_TRUE(JoinThread(thread, 0)) << "a second join answers at once";
    ThreadId id = GetThreadId(thread);
    CloseThread(thread);
    for (int i = 0; i < 1000 && IsThreadAlive(id); ++i)
        SleepMilliseconds(1);
    EXPECT_FALSE(IsThreadAlive(id));
}

TEST(PlatformThread, SuspendCountsLikeNestedSuspends) {
    Counter counter;
    ThreadHandle* thread = CreateThread(CountUntilStopped, &counter, 0);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(ResumeThread(thread), 1);
    ASSERT_TRUE(WaitForLoops(counter, 2));

    EXPECT_EQ(SuspendThread(thread), 0);
    EXPECT_EQ(SuspendThread(thread), 1);
    uint64_t frozen = counter.loops.load();
    SleepMilliseconds(30);
    EXPECT_EQ(counter.loops.load(), frozen) << "a suspended thread kept running";

    EXPECT_EQ(ResumeThread(thread), 2);
    SleepMilliseconds(30);
    EXPECT_EQ(counter.loops.load(), frozen) << "one resume of two suspends let it run";
    EXPECT_EQ(ResumeThread(thread), 1);
    EXPECT_TRUE(WaitForLoops(counter, 2));

    // Suspend and resume many times in a row: no lost or merged signal.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(SuspendThread(thread), 0);
        ASSERT_EQ(ResumeThread(thread), 1);
    }
    EXPECT_TRUE(WaitForLoops(counter, 2));

    counter.stop = true;
    EXPECT_TRUE(JoinThread(thread, kInfinite));
    EXPECT_EQ(SuspendThread(thread), -1) << "a finished thread cannot be suspended";
    CloseThread(thread);
}

TEST(PlatformThread, SuspendAtTheGateKeepsItThere) {
    Counter counter;
    ThreadHandle* thread = CreateThread(CountUntilStopped, &counter, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(SuspendThread(thread), 1);
    EXPECT_EQ(ResumeThread(thread), 2);
    SleepMilliseconds(20);
    EXPECT_EQ(counter.loops.load(), 0u);
    EXPECT_EQ(ResumeThread(thread), 1);
    EXPECT_TRUE(WaitForLoops(counter, 1));
    counter.stop = true;
    EXPECT_TRUE(JoinThread(thread, kInfinite));
    CloseThread(thread);
}

void SuspendSelf(void* argument) {
    auto* result = static_cast<std::atomic<int32_t>*>(argument);
    ThreadHandle* self = AttachCurrentThread();
    result->store(SuspendThread(self));
    CloseThread(self);
}

TEST(PlatformThread, SuspendOfTheCallingThreadIsRefused) {
    std::atomic<int32_t> result{99};
    ThreadHandle* thread = CreateThread(SuspendSelf, &result, 0);
    ASSERT_NE(thread, nullptr);
    ResumeThread(thread);
    ASSERT_TRUE(JoinThread(thread, kInfinite));
    EXPECT_EQ(result.load(), -1);
    CloseThread(thread);
}

void Nothing(void*) {}

TEST(PlatformThread, SettingsAppliedWhileAtTheGate) {
    ThreadHandle* thread = CreateThread(Nothing, nullptr, 0x20000);
    ASSERT_NE(thread, nullptr);

    EXPECT_TRUE(SetThreadName(thread, "AVeryLongThreadNameIndeed"));
    char name[64];
    ASSERT_TRUE(GetThreadName(thread, name, sizeof name));
    EXPECT_STREQ(name, "AVeryLongThread");
    EXPECT_EQ(std::strlen(name), kMaxThreadNameLength);

    uint64_t mask = 0;
    ASSERT_TRUE(GetThreadAffinity(thread, &mask));
    EXPECT_NE(mask, 0u);
    uint64_t first = mask & (~mask + 1);
    EXPECT_TRUE(SetThreadAffinity(thread, first));
    ASSERT_TRUE(GetThreadAffinity(thread, &mask));
    EXPECT_EQ(mask, first);
    EXPECT_FALSE(SetThreadAffinity(thread, 0));
    EXPECT_FALSE(SetThreadAffinity(thread, uint64_t{1} << 63)) << "a processor outside the process";
    ASSERT_TRUE(GetThreadAffinity(thread, &mask));
    EXPECT_EQ(mask, first) << "a refused mask changed the affinity";

    EXPECT_TRUE(SetThreadPriority(thread, -1));
    EXPECT_EQ(GetThreadPriority(thread), -1);
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, GetThreadId(thread)), 1);

    ResumeThread(thread);
    EXPECT_TRUE(JoinThread(thread, kInfinite));
    CloseThread(thread);
}

TEST(PlatformThread, AttachedThreadAndCurrentIds) {
    ThreadHandle* self = AttachCurrentThread();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
    EXPECT_TRUE(IsThreadAlive(GetCurrentThreadId()));
    EXPECT_FALSE(HasThreadFinished(self));
    EXPECT_FALSE(JoinThread(self, 0)) << "a thread cannot join itself";
    EXPECT_FALSE(IsThreadAlive(0));
    CloseThread(self);
}

TEST(PlatformThread, CloseWithoutJoinLetsTheThreadFinish) {
    std::atomic<int> ran{0};
    ThreadHandle* thread = CreateThread([](void* a) { static_cast<std::atomic<int>*>(a)->store(1); }, &ran, 0);
    ASSERT_NE(thread, nullptr);
    ResumeThread(thread);
    CloseThread(thread);
    for (int i = 0; i < 5000 && ran.load() == 0; ++i)
        SleepMilliseconds(1);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(CreateThread(nullptr, nullptr, 0), nullptr);
}

// A stack overflow on a worker can only reach the crash handler on a signal stack of
// the worker's own.
TEST(PlatformThread, EveryThreadHasItsOwnSignalStack) {
    struct Seen {
        std::atomic<int> done{0};
        stack_t stack{};
    } seen;
    ThreadHandle* thread = CreateThread(
        [](void* a) {
            auto* s = static_cast<Seen*>(a);
            sigaltstack(nullptr, &s->stack);
            s->done.store(1);
        },
        &seen, 0);
    ASSERT_NE(thread, nullptr);
    ResumeThread(thread);
    EXPECT_TRUE(JoinThread(thread, 10000));
    CloseThread(thread);
    ASSERT_EQ(seen.done.load(), 1);
    EXPECT_FALSE(seen.stack.ss_flags & SS_DISABLE);
    EXPECT_GE(seen.stack.ss_size, size_t(256 * 1024)); // ours, not a sanitizer's smaller one
}

} // namespace
