#include "ostrel/support.h"

#include "ostrel/core/callpolicy.h"
#include "ostrel/core/core.h"
#include "ostrel/core/log.h"
#include "ostrel/core/objectthread.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/threadvariable.h"
#include "ostrel/core/workerthreads.h"

#include "platform/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Ostrel;

namespace {

struct Body : ObjectThreadRoot {
    explicit Body(const char* name) : ObjectThreadRoot(name) {}
    uint32_t Run() override {
        Platform::SleepMilliseconds(30); // the creator must still wait for MarkStarted
        sawSelf = GetCurrentThreadObject() == this;
        MarkStarted();
        value.Set(42);
        while (!stop.load())
            Platform::SleepMilliseconds(1);
        return 0;
    }
    std::atomic<bool> stop{false};
    bool sawSelf = false;
    ThreadVariable<int> value{0};
};

TEST(ObjectThread, LaunchHandshakeTwiceRefusedAndJoin) {
    EXPECT_EQ(ObjectThreadRoot::GetCurrentThreadObject(), nullptr);
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | TraceLog::TRACE_INIT);
    OstrelTest::Capture().Take();
    Body body("Transport Thread");
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(body.Launch());
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(25));
    EXPECT_TRUE(body.sawSelf);
    SystemError::Reset();
    EXPECT_FALSE(body.Launch());
    EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kInvalidOperation);
    SystemError::Reset();
    EXPECT_FALSE(body.WaitForTermination(0));
    EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kTimeout);
    body.stop = true;
    EXPECT_TRUE(body.WaitForTermination(0xFFFFFFFFu));
    EXPECT_TRUE(body.IsFinished());
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    bool created = false, id = false;
    for (const std::string& line : OstrelTest::Capture().Take()) {
        created |= line.find("Thread Transport Thread has been created") != std::string::npos;
        id |= line.find("Thread Transport Thread has the ID : 0x") != std::string::npos;
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(id);
    // The ended thread's entry is gone from the thread variable.
    EXPECT_EQ(body.value.GetEntryCount(), 1u); // only this thread's

    body.stop = false;
    ASSERT_TRUE(body.Launch()); // a joined object can start again
    body.stop = true;
    EXPECT_TRUE(body.WaitForTermination(0xFFFFFFFFu));
}

// What the start hook saw, written on the new thread before Launch returns.
struct HookRecord {
    ObjectThreadRoot* thread = nullptr;
    bool onThatThread = false;
    uint32_t threadId = 0;
    uintptr_t extra = 0;
    int calls = 0;
};
HookRecord g_hookRecord;

void RecordThreadStart(ObjectThreadRoot* thread) {
    g_hookRecord.thread = thread;
    g_hookRecord.onThatThread = ObjectThreadRoot::GetCurrentThreadObject() == thread;
    g_hookRecord.threadId = Platform::GetCurrentThreadId();
    g_hookRecord.extra = Core::GetExtraThreadValue();
    ++g_hookRecord.calls;
}

struct HookedBody : ObjectThreadRoot {
    HookedBody() : ObjectThreadRoot("Hooked") {}
    uint32_t Run() override {
        hookRanFirst = g_hookRecord.calls == 1;
        MarkStarted();
        return 0;
    }
    bool hookRanFirst = false;
};

TEST(ObjectThread, StartHookRunsOnTheNewThreadBeforeItsBody) {
    g_hookRecord = HookRecord();
    int context = 0;
    Core::SetExtraThreadValue(reinterpret_cast<uintptr_t>(&context));
    Core::SetThreadStartHook(&RecordThreadStart);
    EXPECT_EQ(ObjectThreadRoot::GetThreadStartHook(), &RecordThreadStart);
    HookedBody body;
    ASSERT_TRUE(body.Launch());
    // Launch returned after MarkStarted, so after the hook.
    EXPECT_EQ(g_hookRecord.calls, 1);
    EXPECT_EQ(g_hookRecord.thread, &body);
    EXPECT_TRUE(g_hookRecord.onThatThread);
    EXPECT_EQ(g_hookRecord.threadId, body.GetThreadId());
    EXPECT_NE(g_hookRecord.threadId, Platform::GetCurrentThreadId());
    EXPECT_EQ(g_hookRecord.extra, reinterpret_cast<uintptr_t>(&context));
    EXPECT_TRUE(body.hookRanFirst);
    EXPECT_TRUE(body.WaitForTermination(0xFFFFFFFFu));

    // Without a hook nothing is called.
    Core::SetThreadStartHook(nullptr);
    Core::SetExtraThreadValue(0);
    ASSERT_TRUE(body.Launch());
    EXPECT_TRUE(body.WaitForTermination(0xFFFFFFFFu));
    EXPECT_EQ(g_hookRecord.calls, 1);
    EXPECT_EQ(Core::GetExtraThreadValue(), 0u);
}

struct Pool : WorkerThreads {
    void OnThreadStart() override { started.fetch_add(1); }
    void WorkStep() override {
        steps.fetch_add(1);
        Platform::SleepMilliseconds(1);
    }
    std::atomic<int> started{0};
    std::atomic<int> steps{0};
};

TEST(WorkerThreads, StartStopAndNames) {
    for (uint32_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        Pool pool;
        EXPECT_FALSE(pool.Stop());
        EXPECT_TRUE(pool.Start(count));
        EXPECT_FALSE(pool.Start(count));
        EXPECT_EQ(pool.GetThreadCount(), count);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(std::string(pool.GetThread(i)->GetName().CStr()), "WorkerThread ID " + std::to_string(i + 1));
        EXPECT_TRUE(pool.Stop());
        EXPECT_EQ(pool.started.load(), static_cast<int>(count));
        EXPECT_EQ(pool.GetState(), WorkerThreads::kStopped);
        EXPECT_TRUE(pool.Start(count)); // a stopped pool starts again
        EXPECT_TRUE(pool.Stop());
    }
}

TEST(SingleThreadCallPolicy, NestedEnterKeepsTheOwner) {
    SingleThreadCallPolicy policy;
    EXPECT_FALSE(policy.IsCurrentThread());
    policy.Enter();
    policy.Enter();
    EXPECT_TRUE(policy.IsCurrentThread());
    bool other = true;
    std::thread([&] { other = policy.IsCurrentThread(); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(policy.Leave(), 1u);
    EXPECT_TRUE(policy.IsCurrentThread());
    EXPECT_EQ(policy.Leave(), 0u);
    EXPECT_FALSE(policy.IsCurrentThread());
}

struct Crasher : ObjectThreadRoot {
    Crasher() : ObjectThreadRoot("Crasher") {}
    uint32_t Run() override {
        MarkStarted();
        raise(SIGSEGV);
        return 0;
    }
};

TEST(ObjectThreadDeathTest, AFaultOnAnObjectThreadEndsTheProcessWithCodeOne) {
#if defined(__SANITIZE_THREAD__)
    // The report goes through the tracer and the log, which are not signal-safe; the
    // thread sanitizer refuses that on purpose.
    GTEST_SKIP();
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Crasher crasher;
            crasher.Launch();
            crasher.WaitForTermination(0xFFFFFFFFu);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(1), "Object thread Crasher ended by signal");
}

std::atomic<int> g_previousHandlerRan{0};
void PreviousHandler(int) {
    g_previousHandlerRan.fetch_add(1);
}

TEST(ObjectThreadDeathTest, AFaultElsewhereReachesTheEarlierHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction action = {};
            action.sa_handler = &PreviousHandler;
            sigaction(SIGTRAP, &action, nullptr);
            ObjectThreadRoot::SetCatchBreakpoints(true);
            Crasher installs; // the guard installs itself with the first object thread
            raise(SIGTRAP);
            std::_Exit(g_previousHandlerRan.load() == 1 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
