#pragma once
// A named middleware thread whose body is the virtual Run. Launch creates the thread and
// returns only once the body has called MarkStarted: every body must call MarkStarted
// first. The thread applies the process-wide affinity mask and its priority to itself,
// runs the body under a fault guard, and on the way out drops its entries from every
// thread variable.
//
// The fault guard: processor faults (SIGSEGV, SIGBUS, SIGFPE, and SIGTRAP when breakpoints
// are caught) on an object thread are reported through the current StackTracer and, with
// "exit on thread exception" set, end the process with exit code 1. Faults on any other
// thread go to the handler installed before the guard.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <atomic>
#include <cstdint>

namespace Platform {
struct ThreadHandle;
}

namespace Ostrel {

class ObjectThreadRoot : public RootObject {
public:
    // Called on every new object thread once its affinity, priority and id are set and
    // before its body runs (so before Launch returns): the application's per-thread set-up
    // (its profiler's or crash reporter's thread registration).
    using ThreadStartHook = void (*)(ObjectThreadRoot* thread);

    explicit ObjectThreadRoot(const char* name);
    // Neither stops the thread nor waits for it.
    ~ObjectThreadRoot() override;
    ObjectThreadRoot(const ObjectThreadRoot&) = delete;
    ObjectThreadRoot& operator=(const ObjectThreadRoot&) = delete;

    virtual uint32_t Run() = 0;

    // False with 0xE000000E while a thread is known; false with 0xE0000002 when the
    // platform refuses the thread.
    bool Launch();
    // True at once without a thread; false with 0xE000000C on time-out (the thread stays
    // known so the wait can be repeated).
    bool WaitForTermination(uint32_t milliseconds);
    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_priority; }
    // The previous mask, 0 on failure.
    uint64_t SetAffinity(uint64_t mask);
    void MarkStarted() { m_started.store(true, std::memory_order_release); }
    void SetName(const char* name) { m_name = name; }
    const String& GetName() const { return m_name; }
    uint32_t GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    bool HasThread() const { return m_handle != nullptr; }

    static ObjectThreadRoot* GetCurrentThreadObject();
    static const char* GetCurrentThreadName();
    static int32_t GetDefaultPriority();
    static void SetDefaultPriority(int32_t priority);
    static void SetDefaultAffinityMask(uint64_t mask);
    // None (the default) calls nothing.
    static void SetThreadStartHook(ThreadStartHook hook);
    static ThreadStartHook GetThreadStartHook();
    // A word the application keeps with its thread settings (its hook's context, say).
    static void SetExtraThreadValue(uintptr_t value);
    static uintptr_t GetExtraThreadValue();
    static bool ExceptionEndedThread();
    static void SetCatchThreadExceptions(bool on);
    static void SetCatchBreakpoints(bool on);
    static void SetExitOnThreadException(bool on);

private:
    static void Entry(void* self);
    void Main();

    String m_name;
    ::Platform::ThreadHandle* m_handle = nullptr;
    std::atomic<uint32_t> m_threadId{0};
    int32_t m_priority;
    std::atomic<bool> m_launching{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
};

// The thread object that runs one member function of an object with its argument.
template <typename Target, typename Argument>
class ObjectThread : public ObjectThreadRoot {
public:
    using Method = uint32_t (Target::*)(Argument);
    ObjectThread(const char* name, Target* target, Method method, Argument argument)
        : ObjectThreadRoot(name), m_target(target), m_method(method), m_argument(argument) {}
    uint32_t Run() override {
        MarkStarted();
        return (m_target->*m_method)(m_argument);
    }

private:
    Target* m_target;
    Method m_method;
    Argument m_argument;
};

} // namespace Ostrel
