#pragma once
// The framework's thread base: a virtual body, a name debuggers show, a priority, a
// processor affinity, a stack size and a started and a finished event. A thread goes
// 0 (constructed) -> 2 (created suspended, settings applied) -> 1 (resumed) -> 0 when
// its body returns; Suspend and Resume move it between 1 and 2. A finished thread
// object can be started again.

#include "kestle/thread/criticalsection.h"
#include "kestle/thread/event.h"
#include "kestle/thread/threadcontext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Platform {
struct ThreadHandle;
}

namespace Kestle {

class Thread {
public:
    enum State : int32_t { kStateStopped = 0, kStateRunning = 1, kStateSuspended = 2 };
    static constexpr uint32_t kDefaultStackSize = 0x20000;
    static constexpr size_t kNameSize = 64;
    // No affinity: the thread runs where the platform puts it.
    static constexpr uint32_t kNoAffinity = 0xFFFFFFFFu;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual void Suspend() = 0;
    virtual bool Resume(bool all) = 0;
    // All processors of the machine: the low N bits for N processors.
    virtual uint32_t GetProcessorMask();
    virtual bool WaitStarted(uint32_t milliseconds);
    // True once the thread has ended (at once for a thread that is not alive); false
    // when the time-out passed first.
    virtual bool Join(uint32_t milliseconds);
    virtual void Run() = 0;
    virtual bool Start(void* unused = nullptr) = 0;
    virtual bool IsRunnable();
    virtual void ApplyPriority();
    virtual void ApplyPriorityBoost();
    virtual bool ApplyAffinity();
    virtual void ApplyName();

    // Stores the settings (a stack size of 0 keeps the current one) and starts.
    bool StartWith(int32_t priority, uint32_t stackSize, uint32_t affinityMask);
    // Copies at most 63 characters (null gives an empty name); applied while running.
    void SetName(const char* name);
    // Refused (false, nothing stored) when the mask names no processor of the
    // machine; otherwise stored, and applied while the thread runs.
    bool SetAffinity(uint32_t mask);
    void SetPriority(int32_t priority);
    const char* GetName() const { return m_name; }

    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    uint32_t GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }
    int32_t GetPriority() const { return m_priority; }
    uint32_t GetAffinityMask() const { return m_affinityMask; }
    uint32_t GetStackSize() const { return m_stackSize; }
    ThreadContext* GetContext() { return &m_context; }
    Event* GetStartedEvent() { return &m_started; }
    Event* GetFinishedEvent() { return &m_finished; }

protected:
    ThreadContext m_context;
    std::atomic<int32_t> m_state{kStateStopped};
    CriticalSection* m_lock;
    CriticalSection m_lockStorage;
    char m_name[kNameSize] = {};
    Event m_started;
    Event m_finished;
    int32_t m_priority = 0;
    uint32_t m_affinityMask = kNoAffinity;
    uint32_t m_stackSize = kDefaultStackSize;
    uint8_t m_priorityBoost = 1;
    Platform::ThreadHandle* m_handle = nullptr;
    // The id as other threads read it; the context's copy belongs to the registry.
    std::atomic<uint32_t> m_threadId{0};
};

// Threads on the platform's threads.
class PlatformThread : public Thread {
public:
    PlatformThread() = default;
    ~PlatformThread() override;

    // Does nothing when called by the thread itself.
    void Suspend() override;
    // False when the thread is not suspended, or (all false) when it was suspended
    // more than once and stays suspended.
    bool Resume(bool all) override;
    bool Join(uint32_t milliseconds) override;
    // False when the thread is running, or the platform refuses to create it.
    bool Start(void* unused = nullptr) override;
    bool IsRunnable() override;
    void ApplyPriority() override;
    void ApplyPriorityBoost() override;
    bool ApplyAffinity() override;
    void ApplyName() override;

private:
    static void ThreadProcedure(void* argument);
};

// Wraps a thread the framework did not start, from that thread: it is pinned to the
// first processor and registered as a framework thread. Destroy it on its own thread.
class LeechThread : public PlatformThread {
public:
    LeechThread();
    ~LeechThread() override;
    void Run() override {}
};

} // namespace Kestle
