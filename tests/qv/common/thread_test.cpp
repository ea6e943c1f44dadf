#include "qv/common/thread.h"

#include <gtest/gtest.h>
#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/thread/thread.h"
#include "qv/common/event.h"
#include "qv/common/mutex.h"

using namespace qv::common;

namespace {

class Probe : public Thread {
public:
    std::atomic<uint32_t> seenId{0};
    std::atomic<int> traps{0};
    Event done;

protected:
    void Run() override
    {
        SetName("AutoDumperKillThread");
        seenId = GetThreadId();
        traps = fegetexcept();
        while (!IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done.Set();
    }
};

// Deletes itself at the end of its body; the start-up code must not touch it after.
class SelfDeleting : public Thread {
public:
    explicit SelfDeleting(std::atomic<int>* ran) : myRan(ran) {}

protected:
    void Run() override
    {
        ++*myRan;
        delete this;
    }

private:
    std::atomic<int>* myRan;
};

} // namespace

TEST(Thread, StartNameTrapsAndStop)
{
    Probe probe;
    int before = Thread::GetRunningCount();
    ASSERT_TRUE(probe.Start());
    EXPECT_FALSE(probe.Start());  // once only
    for (int i = 0; i < 500 && probe.seenId == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(probe.seenId.load(), probe.GetThreadId());
    EXPECT_NE(probe.GetThreadId(), 0u);
    EXPECT_EQ(Thread::GetRunningCount(), before + 1);
    EXPECT_STREQ(probe.GetName(), "AutoDumperKillThread");
    EXPECT_EQ(probe.traps.load(), FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    EXPECT_TRUE(probe.StopAndWait());
    EXPECT_TRUE(probe.HasFinished());
    EXPECT_EQ(Thread::GetRunningCount(), before);
}

TEST(Thread, BodyMayDeleteItsObject)
{
    std::atomic<int> ran{0};
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE((new SelfDeleting(&ran))->Start());
    for (int i = 0; i < 1000 && ran < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ran.load(), 8);
}

TEST(Mutex, RecursiveWithOwner)
{
    Mutex mutex;
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
    mutex.Lock();
    mutex.Lock();
    EXPECT_EQ(mutex.GetOwnerThread(), Platform::GetCurrentThreadId());
    std::atomic<bool> other{false};
    std::thread t([&] {
        MutexLock lock(mutex);
        other = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(other.load());
    mutex.Unlock();
    EXPECT_FALSE(other.load());
    mutex.Unlock();
    t.join();
    EXPECT_TRUE(other.load());
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
}

TEST(MutexDeathTest, MisuseIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mutex mutex;
    EXPECT_DEATH(mutex.Unlock(), "invariant");
    alignas(Mutex) unsigned char storage[sizeof(Mutex)];
    Mutex* retired = new (storage) Mutex;
    retired->~Mutex();
    EXPECT_DEATH(retired->Unlock(), "invariant");
}

TEST(Event, ManualReset)
{
    Event event;
    EXPECT_FALSE(event.Wait(10));
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
    EXPECT_TRUE(event.Wait(0));  // stays set
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

namespace {

class Parked : public Thread {
public:
    explicit Parked(std::atomic<bool>* release) : myRelease(release) {}

protected:
    void Run() override
    {
        while (!*myRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    std::atomic<bool>* myRelease;
};

void StartTooManyThreads()
{
    std::atomic<bool> release{false};
    std::vector<Parked*> threads;
    for (int i = 0; i <= Thread::kMaxThreads; ++i) {
        threads.push_back(new Parked(&release));
        threads.back()->Start();
        // Let each register before the next, so the 257th is the one that fails.
        for (int k = 0; k < 1000 && Thread::GetRunningCount() < i + 1 && i < Thread::kMaxThreads; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

} // namespace

TEST(ThreadDeathTest, MoreThan256LibraryThreadsIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(StartTooManyThreads(), "invariant");
}

namespace {

class Quick : public Thread {
protected:
    void Run() override {}
};

class Divider : public Thread {
public:
    volatile double numerator = 1.0;
    volatile double denominator = 0.0;
    volatile double result = 0.0;

protected:
    void Run() override { result = numerator / denominator; }
};

void OnFloatingPointTrap(int)
{
    static const char kText[] = "caught SIGFPE\n";
    (void)!write(2, kText, sizeof kText - 1);
    _exit(3);
}

void DivideByZeroOnALibraryThread()
{
    // Our own handler, so the sanitizers' reports do not stand in for the signal.
    struct sigaction action = {};
    action.sa_handler = OnFloatingPointTrap;
    sigaction(SIGFPE, &action, nullptr);
    Divider divider;
    divider.Start();
    divider.Join();
}

} // namespace

TEST(Thread, StopAndWaitReturnsAtOnceForFinishedAndNeverStartedThreads)
{
    Quick never;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(never.StopAndWait());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(never.IsStopRequested());  // the object is intact
    EXPECT_FALSE(never.IsStarted());

    Quick finished;
    ASSERT_TRUE(finished.Start());
    ASSERT_TRUE(finished.Join(5000));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(finished.StopAndWait());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Thread, LongNamesAreCutTo127)
{
    Quick thread;
    std::string longName(300, 'n');
    thread.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(thread.GetName()), 127u);
}

TEST(MutexDeathTest, ThirdUnlockIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
    EXPECT_DEATH(mutex.Unlock(), "invariant");
}

TEST(ThreadDeathTest, FloatingPointDivisionByZeroRaisesSigfpe)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DivideByZeroOnALibraryThread(), ::testing::ExitedWithCode(3), "caught SIGFPE");
}
