#pragma once
// Role threads: the engine's long-lived threads, each with a role that selects its
// name and processors and is kept in thread-local word 0. The body is split into
// ThreadInit, ThreadRun and ThreadExit; StartWithRole returns once ThreadInit has run
// on the new thread.

#include "kestle/thread/thread.h"

#include <atomic>
#include <cstdint>

namespace System {

class Thread : public Kestle::PlatformThread {
public:
    enum Role : uint32_t {
        kRoleEngine = 0,
        kRoleGraphic = 1,
        kRoleLoading = 2,
        kRoleLoadingSupport = 3,
        kRoleToolServer = 4,
        kRoleUnnamed = 5,
        kRoleWindowsMessages = 6,
        kRoleToolLoading = 7,
        kRoleTaskThread = 8,
        kRoleFreeWorker = 9,
    };
    // Roles 0-7 have a name and processors in the role table.
    static constexpr uint32_t kTableRoles = 8;
    static constexpr uint32_t kMaxFreeWorkers = 4;
    static constexpr uint32_t kRoleNameSize = 30;
    // Thread-local positions of the role module.
    static constexpr uint32_t kRoleWord = 0;
    static constexpr uint32_t kTaskIndexWord = 7;

    Thread() = default;

    // The body.
    virtual void ThreadRun() = 0;
    // Preparation on the new thread; the starter waits for it.
    virtual void ThreadInit() {}
    virtual void ThreadExit() {}

    // The same sequence for every role thread: floating-point control word, role
    // word, debugger name, ThreadInit, start signal, ThreadRun, ThreadExit, clean-ups.
    void Run() final;

    // Roles 0-7 take their table name and processors (the given name is ignored) and
    // run below normal priority; role 9 runs on any processor below normal priority
    // and joins the free workers; other roles keep the thread's settings. Returns
    // once ThreadInit has run; false at once when the thread could not start.
    static bool StartWithRole(Thread* thread, uint32_t role, const char* name);
    // Names the calling thread (the table name for roles 0-7) and stores its role.
    static void SetCurrentRole(uint32_t role, const char* name);

    // Stores the name pointer, copies the name (63 characters) and applies it.
    void SetName(const char* name);
    void SetRole(uint32_t role) { m_role = role; }
    uint32_t GetRole() const { return m_role; }
    const char* GetRoleName() const { return m_roleName; }
    // Nothing when the priority is the current one or the priority lock is set.
    void SetPriority(int32_t priority);
    int32_t GetCurrentPriority() const { return m_currentPriority.load(std::memory_order_acquire); }
    void SetPriorityLock(bool locked) { m_priorityLock = locked ? 1 : 0; }
    bool IsPriorityLocked() const { return m_priorityLock != 0; }

    // Free workers below normal priority, or back to normal (the task threads call
    // these around their waits for work).
    static void LowerWorkerPriorities();
    static void RestoreWorkerPriorities();
    // Appending to a full list does nothing; removing a thread not listed does nothing.
    static void AddWorker(Thread* thread);
    static void RemoveWorker(Thread* thread);
    static uint32_t GetWorkerCount();
    static Thread* GetWorker(uint32_t index);

    // Waits without a time-out for a new role thread's ThreadInit.
    static bool WaitForStartSignal();

    // Start-up: reserves thread-local positions 0, 6 and 7, clears the role threads
    // and free workers and creates the start signal. Call once before any role
    // thread starts, after ThreadLocal::ResetReservations.
    static void InitRoles();
    // Fills the processor table from the processor count of the system information,
    // or from the given count.
    static void InitRoleProcessors();
    static void InitRoleProcessors(uint32_t processorCount);
    // Shutdown: drops the start signal.
    static void ShutdownRoles();

    static const char* GetRoleTableName(uint32_t role);
    static uint32_t GetRoleProcessorMask(uint32_t role);
    static Thread* GetRoleThread(uint32_t role);

protected:
    uint32_t m_role = kRoleEngine;
    const char* m_roleName = nullptr;
    // Task threads change workers' priorities side by side, without a lock.
    std::atomic<int32_t> m_currentPriority{0};
    uint8_t m_priorityLock = 0;
};

} // namespace System
