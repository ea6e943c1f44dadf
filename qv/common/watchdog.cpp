#include "qv/common/watchdog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/thread/thread.h"
#include "platform/time/time.h"
#include "qv/common/autodumper.h"
#include "qv/common/commandline.h"
#include "qv/common/logger.h"

namespace qv::common {

namespace {

std::atomic<bool> theObtainsCrashDumper{false};

[[noreturn]] void AbortProcess(const char*)
{
    abort();
}

std::atomic<WatchDog::TerminationHook> theTerminationHook{&AbortProcess};

} // namespace

WatchDog* WatchDog::GetInstance()
{
    static WatchDog* theInstance = [] {
        Settings settings;
        settings.obtainCrashDumper = theObtainsCrashDumper.load(std::memory_order_acquire);
        return new WatchDog(settings);
    }();
    return theInstance;
}

void WatchDog::SetObtainsCrashDumper(bool obtains)
{
    theObtainsCrashDumper.store(obtains, std::memory_order_release);
}

void WatchDog::SetTerminationHook(TerminationHook hook)
{
    theTerminationHook.store(hook ? hook : &AbortProcess, std::memory_order_release);
}

WatchDog::WatchDog(const Settings& settings) : mySettings(settings)
{
    if (mySettings.obtainCrashDumper)
        AutoDumper::GetInstance();
    Start();
}

WatchDog::~WatchDog()
{
    StopAndWait();
}

uint32_t WatchDog::Now() const
{
    return mySettings.tick ? mySettings.tick() : Platform::GetTickCount();
}

void WatchDog::Watch(Thread& thread, uint32_t timeoutMilliseconds)
{
    MutexLock lock(myLock);
    RunningThread entry;
    entry.myThread = &thread;
    entry.myTimeoutMilliseconds = timeoutMilliseconds;
    entry.myLastCheckIn = Now();
    int index = myThreads.Find(entry);
    if (index >= 0)
        myThreads[index] = entry;
    else
        myThreads.Add(entry);
}

void WatchDog::Unwatch(Thread& thread)
{
    MutexLock lock(myLock);
    RunningThread entry;
    entry.myThread = &thread;
    myThreads.RemoveItem(entry);
}

void WatchDog::CheckIn(uint32_t threadId)
{
    MutexLock lock(myLock);
    for (RunningThread& entry : myThreads) {
        if (entry.myThread->GetThreadId() == threadId) {
            entry.myLastCheckIn = Now();
            return;
        }
    }
}

void WatchDog::CheckIn()
{
    CheckIn(Platform::GetCurrentThreadId());
}

void WatchDog::Check()
{
    MutexLock lock(myLock);
    for (RunningThread& entry : myThreads) {
        // At hand for the crash report.
        char name[kNameSize];
        entry.myThread->CopyName(name, sizeof(name));
        uint32_t now = Now();
        if (now - entry.myLastCheckIn >= entry.myTimeoutMilliseconds) {
            entry.myLastCheckIn = now;
            QV_LOG(LOG_FATAL, "watchdog: thread \"%s\" (%u) silent for %u ms", name, entry.myThread->GetThreadId(),
                   entry.myTimeoutMilliseconds);
            TerminationHook hook = mySettings.terminate ? mySettings.terminate
                                                        : theTerminationHook.load(std::memory_order_acquire);
            hook(name);
        }
    }
}

void WatchDog::Run()
{
    SetName("WatchDog");
    const CommandLine* commandLine = mySettings.commandLine ? mySettings.commandLine : CommandLine::GetInstance();
    if (commandLine->HasSwitch("nowatchdog"))
        return;
    while (!IsStopRequested()) {
        Platform::SleepMilliseconds(mySettings.cycleMilliseconds);
        if (IsStopRequested())
            break;
        Check();
    }
}

} // namespace qv::common
