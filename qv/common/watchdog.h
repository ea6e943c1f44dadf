#pragma once
// Ends the process when a watched thread stays silent past its time-out, so that a hang
// becomes a crash report instead of a frozen program. Watched threads check in
// regularly; once a second the watchdog's own thread compares each entry's last
// check-in with the tick count (unsigned 32-bit arithmetic, so the counter's wrap-around
// is harmless) and, when an entry is at least its time-out old, calls the termination
// hook (by default abort(), which the crash dumper records). The switch "nowatchdog"
// on the command line makes the watchdog's thread end at once, checking nothing.

#include <cstdint>

#include "qv/common/hybridarray.h"
#include "qv/common/mutex.h"
#include "qv/common/thread.h"

namespace qv::common {

class CommandLine;

class WatchDog : public Thread {
public:
    static constexpr uint32_t kCycleMilliseconds = 1000;
    static constexpr int kNameSize = 128;

    using TickSource = uint32_t (*)();
    // Must not return: the process ends. Receives the silent thread's name.
    using TerminationHook = void (*)(const char* threadName);

    struct Settings {
        TickSource tick = nullptr;             // null: the platform's tick count
        TerminationHook terminate = nullptr;   // null: the process-wide hook
        const CommandLine* commandLine = nullptr;  // null: the process's command line
        uint32_t cycleMilliseconds = kCycleMilliseconds;
        bool obtainCrashDumper = false;
    };

    struct RunningThread {
        Thread* myThread = nullptr;
        uint32_t myTimeoutMilliseconds = 0;
        uint32_t myLastCheckIn = 0;
        bool operator==(const RunningThread& other) const { return myThread == other.myThread; }
    };

    // Created on first use, with its thread started; never destroyed.
    static WatchDog* GetInstance();
    // The game program sets this before the first GetInstance so that creating the
    // watchdog also installs the crash dumper; the launcher does not.
    static void SetObtainsCrashDumper(bool obtains);
    // Replaces abort() as the process-wide termination of a silent thread.
    static void SetTerminationHook(TerminationHook hook);

    // Starts the watchdog's thread. Tests make their own instances.
    explicit WatchDog(const Settings& settings);
    ~WatchDog() override;

    // Adds the thread (or changes its time-out) with a check-in of now.
    void Watch(Thread& thread, uint32_t timeoutMilliseconds);
    void Unwatch(Thread& thread);
    // Sets the last check-in of the first entry whose thread has this id; unknown ids
    // change nothing.
    void CheckIn(uint32_t threadId);
    void CheckIn(const Thread& thread) { CheckIn(thread.GetThreadId()); }
    // The calling thread's check-in.
    void CheckIn();

    // One check of every entry (the thread runs it once per cycle).
    void Check();

protected:
    void Run() override;

private:
    uint32_t Now() const;

    Settings mySettings;
    Mutex myLock;
    SafeHybridArray<RunningThread, 0> myThreads;
};

} // namespace qv::common
