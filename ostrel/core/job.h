#pragma once
// A unit of work that the scheduler runs on its dispatching thread. Its small state machine
// (Initial, Waiting, Suspended, Ready, Running, Complete) is moved by the job and by the
// scheduler, which files the job in a queue by that state. An unexpected transition is
// traced and still made.

#include "ostrel/core/callback.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class Job : public RefCountedObject {
public:
    enum State : uint32_t { Initial = 0, Waiting = 1, Suspended = 2, Ready = 3, Running = 4, Complete = 5 };
    using CompletionCallback = void (*)(Job* job, uintptr_t* context);

    // How waits for completion reach the schedulers; the scheduler installs it. Without it
    // the waits are passive.
    struct WaitDriver {
        virtual ~WaitDriver() = default;
        virtual bool SchedulerRunsOnWorkerThreads() = 0;
        virtual bool CallerIsDispatching() = 0;
        // Dispatches every instance's scheduler for at most the given milliseconds.
        virtual void DispatchAll(uint32_t milliseconds) = 0;
    };
    static void SetWaitDriver(WaitDriver* driver);
    static WaitDriver* GetWaitDriver();

    explicit Job(const char* name);
    ~Job() override;

    static const char* GetStateName(uint32_t state);

    virtual void ExecuteJob() { Work(); }
    virtual void Work() = 0;
    virtual void SuspendedPoll() {}
    virtual void Log(const char* supplement);
    virtual String ToString() const;
    virtual void Trace(uint32_t flags) const;
    virtual void OnExecuted() { SetState(Complete); }
    virtual bool ReadyEarly() { return false; }

    void SetState(uint32_t state);
    void Wait(uint32_t delay);
    void Suspend();
    void MakeReady();
    void Run();
    void MarkComplete();
    void Reset();

    void SetCompletionCallback(CompletionCallback callback, uintptr_t context);
    // The job deletes the callback object after calling it on completion.
    void SetCompletionCallback(CallbackRoot* callback);
    // Used by the scheduler only.
    void Execute(const Time& deadline);
    bool WaitForCompletion(uint32_t timeout);

    uint32_t GetState() const { return __atomic_load_n(&m_state, __ATOMIC_ACQUIRE); }
    const String& GetName() const { return m_name; }
    uint32_t GetExecutionCount() const { return m_executionCount; }
    uint32_t GetWaitDelay() const { return m_waitDelay; }
    const Time& GetRunDeadline() const { return m_runDeadline; }
    bool NeedsCoreLock() const { return m_needsCoreLock; }
    void SetNeedsCoreLock(bool on) { m_needsCoreLock = on; }
    bool IsTraced() const { return m_traced; }
    void SetTraced(bool on) { m_traced = on; }

    // The scheduler's queue links; a job is in at most one queue.
    Job* m_next = nullptr;
    Job* m_previous = nullptr;

private:
    void Move(uint32_t state, bool accepted);
    static void CallObject(Job* job, uintptr_t* context);

    CompletionCallback m_callback = nullptr;
    uintptr_t m_context = 0;
    String m_name;
    uint32_t m_state = Initial;
    uint32_t m_waitDelay = 0;
    uint32_t m_executionCount = 0;
    Time m_runDeadline;
    bool m_needsCoreLock = false;
    bool m_traced = false;
};

// Runs again every period; with a period of 0 it completes after one execution.
class PeriodicJob : public Job {
public:
    explicit PeriodicJob(const char* name);
    void Trace(uint32_t flags) const override;
    void OnExecuted() override;
    bool ReadyEarly() override { return m_period == 0; }
    void SetPeriod(uint32_t period) { m_period = period; }
    uint32_t GetPeriod() const { return m_period; }

private:
    uint32_t m_period = 0;
};

// Calls one member function of an object with its argument each time it runs.
template <typename Target, typename Argument, typename Base = PeriodicJob>
class MethodCallJob : public Base {
public:
    using Method = void (Target::*)(Argument);
    MethodCallJob(const char* name, Target* target, Method method, Argument argument)
        : Base(name), m_target(target), m_method(method), m_argument(argument) {}
    void Work() override { (m_target->*m_method)(m_argument); }
    String ToString() const override {
        String text = Base::ToString();
        String argument;
        argument.Format("\tArgument: %d", static_cast<int>(m_argument));
        return text + argument;
    }

private:
    Target* m_target;
    Method m_method;
    Argument m_argument;
};

} // namespace Ostrel
