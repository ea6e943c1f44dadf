#include "qv/common/watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "qv/common/commandline.h"
#include "qv/common/event.h"

using namespace qv::common;

namespace {

std::atomic<uint32_t> theTick{0};
std::atomic<int> theTerminations{0};
std::string theLastName;

uint32_t FakeTick()
{
    return theTick.load();
}

void CountTermination(const char* name)
{
    theLastName = name;
    ++theTerminations;
}

CommandLine* MakeCommandLine(bool noWatchdog)
{
    std::vector<Str16> words = {Str16(u"launcher")};
    if (noWatchdog)
        words.push_back(Str16(u"-nowatchdog"));
    return new CommandLine(words);
}

// A thread that waits until released; optionally checks in every few milliseconds.
class Worker : public Thread {
public:
    Worker(WatchDog* dog, bool checksIn) : myDog(dog), myChecksIn(checksIn) {}
    Event started;
    Event release;

protected:
    void Run() override
    {
        SetName("Worker");
        started.Set();
        while (!release.Wait(5)) {
            if (myChecksIn)
                myDog->CheckIn();
        }
    }

private:
    WatchDog* myDog;
    bool myChecksIn;
};

// The instance's own thread ends at once ("nowatchdog"); the test drives Check itself.
struct ManualDog {
    ManualDog()
    {
        theTerminations = 0;
        theTick = 5000;
        settings.tick = FakeTick;
        settings.terminate = CountTermination;
        settings.commandLine = commandLine;
        dog = new WatchDog(settings);
    }
    ~ManualDog()
    {
        delete dog;
        delete commandLine;
    }
    CommandLine* commandLine = MakeCommandLine(true);
    WatchDog::Settings settings;
    WatchDog* dog;
};

} // namespace

TEST(WatchDog, TimeOutIsAtLeastAndTicksWrap)
{
    ManualDog manual;
    Worker worker(manual.dog, false);
    worker.SetName("watched thread");
    manual.dog->Watch(worker, 1000);

    theTick = 5999;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 0);  // one less than the time-out
    theTick = 6000;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 1);  // exactly the time-out
    EXPECT_EQ(theLastName, "watched thread");
    theTick = 6999;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 1);  // the trigger counted as a check-in

    theTick = 0xFFFFFF00u;
    manual.dog->Watch(worker, 1000);  // refreshes the entry
    theTick = 0x00000100u;             // 512 ms later, across the wrap
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 1);
    theTick = 0x000002E8u;  // 1000 ms after the check-in
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 2);

    manual.dog->Unwatch(worker);
    theTick += 100000;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 2);
}

// The watched thread renames itself while the watchdog reads its name (run under tsan).
TEST(WatchDog, ReadsTheNameWhileTheThreadRenamesItself)
{
    class Renamer : public Thread {
    public:
        Event started;
        std::atomic<bool> done{false};

    protected:
        void Run() override
        {
            started.Set();
            for (int i = 0; !done.load(); ++i)
                SetName(i % 2 ? "renamer odd" : "renamer even, a longer name");
        }
    };
    ManualDog manual;
    Renamer renamer;
    renamer.SetName("renamer odd");
    manual.dog->Watch(renamer, 10);
    ASSERT_TRUE(renamer.Start());
    ASSERT_TRUE(renamer.started.Wait(5000));
    for (int i = 0; i < 2000; ++i) {
        theTick += 10;
        manual.dog->Check();
        ASSERT_TRUE(theLastName == "renamer odd" || theLastName == "renamer even, a longer name") << theLastName;
    }
    EXPECT_EQ(theTerminations, 2000);
    renamer.done = true;
    renamer.Join();
}

TEST(WatchDog, CheckInForms)
{
    ManualDog manual;
    Worker worker(manual.dog, true);
    manual.dog->Watch(worker, 1000);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.started.Wait(5000));

    theTick = 9000;  // the worker checks in on its own thread every few milliseconds
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    theTick = 9999;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 0);

    manual.dog->CheckIn(worker.GetThreadId() + 100000);  // unknown: nothing changes
    manual.dog->CheckIn(worker);
    worker.release.Set();
    worker.Join();
    theTick = 10998;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 0);
    theTick = 10999;
    manual.dog->Check();
    EXPECT_EQ(theTerminations, 1);
}

TEST(WatchDog, NoWatchdogNeverChecksAndStopEndsWithinACycle)
{
    for (bool noWatchdog : {true, false}) {
        SCOPED_TRACE(noWatchdog);
        theTerminations = 0;
        theTick = 0;
        CommandLine* commandLine = MakeCommandLine(noWatchdog);
        WatchDog::Settings settings;
        settings.tick = FakeTick;
        settings.terminate = CountTermination;
        settings.commandLine = commandLine;
        settings.cycleMilliseconds = 5;
        Worker silent(nullptr, false);
        {
            WatchDog dog(settings);
            dog.Watch(silent, 10);
            theTick = 1000;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(theTerminations > 0, !noWatchdog);
        delete commandLine;
    }

    CommandLine* commandLine = MakeCommandLine(false);
    WatchDog::Settings settings;
    settings.commandLine = commandLine;
    auto start = std::chrono::steady_clock::now();
    WatchDog* dog = new WatchDog(settings);
    dog->RequestStop();
    EXPECT_TRUE(dog->Join(1100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
    delete dog;
    delete commandLine;
}

namespace {

void WatchASilentThread()
{
    CommandLine* commandLine = MakeCommandLine(false);
    WatchDog::Settings settings;  // real ticks, abort()
    settings.commandLine = commandLine;
    WatchDog* dog = new WatchDog(settings);
    Worker* silent = new Worker(dog, false);
    dog->Watch(*silent, 1000);
    silent->Start();
    std::this_thread::sleep_for(std::chrono::seconds(10));
}

} // namespace

TEST(WatchDogDeathTest, SilentThreadAbortsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(WatchASilentThread(), ::testing::KilledBySignal(SIGABRT), "");
    // The child would return after 10 s; the bound only shows the abort came first
    // (re-running the program for the death test is slow under a sanitizer and load).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}
