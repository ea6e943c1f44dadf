#pragma once
// Tasks: the nodes of the graphs every frame runs. A task names the tasks that depend
// on it, counts its closed gates, and when the last one opens it is scheduled: done in
// place, handed to the scheduler for a task thread, or put on the poll list. When it
// has executed it opens one gate in each dependent. Graphs are wired once and armed
// again before every run by preparing them from their root.
//
// Lock order: a predecessor's lock before its dependents' (graph order), and a task's
// lock before the scheduler's.

#include "engine/task/delegate.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

namespace System {

class Task;
class TaskThread;

using TaskList = SmallArray<Task*>;

// Where dumps, validation messages and gate-protocol warnings go; none by default.
using TaskTraceOutput = void (*)(const char* text);
TaskTraceOutput SetTaskTraceOutput(TaskTraceOutput output);
void TaskTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The tasks that depend on one owner. Armed while it holds a gate in each dependent
// that is not yet opened or dropped. A list with a null owner stands alone (a frame
// gate): its gates name no predecessor.
class DependentList {
public:
    explicit DependentList(Task* owner = nullptr) : m_owner(owner) {}
    // Drops the gates it still holds (when armed), then clears itself.
    ~DependentList();
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    // The operations below run with the owner's lock held (a stand-alone list takes
    // its own).
    void Add(Task* task);
    bool Remove(Task* task);
    // Only while not armed (asserts otherwise); the storage stays.
    void Clear();
    // True when this call armed it.
    bool Arm();
    // Idempotent: a second release in the same run does nothing.
    void Release();
    void Skip();
    void PrepareEach(bool force);
    void DumpEach(int depth);
    bool ValidateEach(const TaskList& endTasks, const TaskList& path);

    bool IsArmed() const { return m_armed.load(std::memory_order_acquire) != 0; }
    Task* GetOwner() const { return m_owner; }
    const TaskList& GetTasks() const { return m_dependentTasks; }
    uint32_t GetSize() const { return m_dependentTasks.GetSize(); }

    // Stand-alone use: the same operations under the list's own lock.
    void LockedArm();
    void LockedRelease();
    void LockedAdd(Task* task);
    bool LockedRemove(Task* task);
    void LockedClear();

private:
    friend class Task;
    std::atomic<uint8_t> m_armed{0};
    Task* m_owner;
    TaskList m_dependentTasks;
    Kestle::CriticalSection m_ownLock;
};

class Task {
public:
    enum State : int32_t { kUnscheduled = 0, kScheduled = 1, kDone = 2 };
    static constexpr uint32_t kMaxWorkers = 8;
    static constexpr int32_t kNoRole = 255;
    static constexpr uint32_t kQueueClasses = 3;
    static constexpr const char* kUnnamed = "unnamed";

    // maxWorkers is taken as a byte and clamped to 8 (255 gives 8). A null name leaves
    // the task with neither a name nor a profiling name.
    Task(int32_t queueClass, uint32_t maxWorkers, const char* name);
    // Leaves every list that holds it (dropping the gates it holds there), then drops
    // the gates its own dependents still hold for it.
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Wiring. AddSuccessor returns its argument, so chains read as one expression; a
    // successor added to an armed list gets its gate at once.
    virtual Task* AddSuccessor(Task* task);
    bool RemoveSuccessor(Task* task);
    // Only while the dependents are not armed.
    void ClearSuccessors();

    // Arms the dependents (one gate per edge) and prepares them, once per run.
    virtual void Prepare(bool force, Task* from);
    virtual void Dump(int depth);
    virtual bool Validate(const TaskList& endTasks, const TaskList& path);
    // The work, run by a task thread.
    virtual void Execute() {}
    // Asked for tasks on the poll list; true when the task is finished.
    virtual bool Poll() { return true; }
    // True when there is nothing to execute this run (the task completes in place).
    virtual bool IsEmpty() = 0;
    // Called with the task lock held when the last gate opens or the task is started.
    virtual void Schedule();
    // Called with the task lock held when the last gate is dropped.
    virtual void Skip();

    // The entry of a graph run: answers whether the task is now Scheduled.
    bool Start();
    bool ReleaseGate() { return Start(); }
    // The executing task takes itself off the scheduler (state Done).
    void BeginExecution();
    void Reschedule() { BeginExecution(); }
    // State Unscheduled, dependents released.
    void EndExecution();
    // Releases the dependents now, from inside the work; EndExecution then does nothing more.
    void ReleaseSuccessors();
    // The end of every execution: the last thread handed the task ends its run.
    void FinishHandout();

    // Gate operations, each under this task's lock.
    void AddGate(Task* predecessor);
    void OpenGate(Task* predecessor);
    void DropGate(Task* predecessor);

    bool ValidateChain(Task* end);
    bool ValidateChain(const TaskList& endTasks);
    // The graph reachable from this task in the DOT language (debugging).
    void DumpDot();

    void SetName(const char* text);
    void SetProfilingName(const char* text);
    void SetThreadRole(int32_t role) { m_threadRole = role; }
    void SetPinnedThread(TaskThread* thread) { m_pinnedThread = thread; }
    void SetBeforeCallback(const Delegate& d) { m_before = d; }
    void SetAfterCallback(const Delegate& d) { m_after = d; }

    const char* GetName() const { return m_name; }
    const char* GetProfilingName() const { return m_profilingName; }
    int32_t GetThreadRole() const { return m_threadRole; }
    int32_t GetWorking() const { return m_working.load(std::memory_order_acquire); }
    TaskThread* GetPinnedThread() const { return m_pinnedThread; }
    int32_t GetQueueClass() const { return m_queueClass; }
    int32_t GetMaxWorkers() const { return m_maxWorkers; }
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    int32_t GetGateCount();
    int32_t GetHandouts() const { return m_handouts.load(std::memory_order_acquire); }
    DependentList& GetDependents() { return m_dependents; }
    Kestle::CriticalSection& GetLock() { return m_lock; }

    // Scheduler bookkeeping (under the scheduler lock).
    void SetState(int32_t state) { m_state.store(state, std::memory_order_release); }
    void AddHandout() { m_handouts.fetch_add(1, std::memory_order_acq_rel); }

    static const char* StateText(int32_t state);
    // The dump's list of tasks already shown: true when the task was on it.
    static bool MarkDisplayed(Task* task);
    // The FALSE list of a branching task; null for other kinds.
    virtual DependentList* GetFalseList() { return nullptr; }

protected:
    // Hands the task to the scheduler (its pinned thread's queue or its class queue).
    void EnqueueSelf();
    // Completes a taken-off task when no thread was handed it (nobody else will).
    void EndIfNoHandouts();
    bool RunGenerationDiffers() const { return m_runGeneration != m_armGeneration.load(std::memory_order_acquire); }
    void CopyGeneration() { m_runGeneration = m_armGeneration.load(std::memory_order_acquire); }

    Kestle::CriticalSection m_lock;
    TaskThread* m_pinnedThread = nullptr;
    int32_t m_queueClass;
    std::atomic<int32_t> m_working{0};
    int32_t m_maxWorkers;
    std::atomic<int32_t> m_handouts{0};
    std::atomic<int32_t> m_state{kUnscheduled};
    int32_t m_runGeneration = 0;
    std::atomic<int32_t> m_armGeneration{0};
    int32_t m_gateCount = 0;
    DependentList m_dependents;
    SmallArray<DependentList*> m_predecessorLists;
    Delegate m_before;
    Delegate m_after;
    const char* m_name = kUnnamed;
    int32_t m_threadRole = kNoRole;
    const char* m_profilingName = nullptr;
    TaskList m_pendingGates;
    // The first predecessor whose gate opened in this run (guards the skipping rule).
    Task* m_openedGate = nullptr;
    bool m_anyGateOpened = false;

private:
    friend class DependentList;
    void DumpDotNode(Task** seen, uint32_t* seenCount);
};

} // namespace System
