#pragma once
// The engine's parallel-for: a task whose work is a stack of item pointers, one
// function applied to every item by up to max-workers task threads at once. The task
// leaves the scheduler's queue when its last item is taken and releases its
// dependents when the last thread it was handed to has finished.

#include "engine/task/locklessptrstack.h"
#include "engine/task/task.h"

namespace System {

class ThreadLocklessPtrStackMacroTask : public Task {
public:
    using ItemFunction = void (*)(void* item);
    // Items a worker holds at once; a larger batch size is taken in steps of this.
    static constexpr int32_t kMaxBatch = 256;

    ThreadLocklessPtrStackMacroTask(const char* profilingName, int32_t queueClass, uint32_t maxWorkers);
    ThreadLocklessPtrStackMacroTask(ItemFunction function, const char* profilingName, int32_t queueClass,
                                    uint32_t maxWorkers);

    void SetItemFunction(ItemFunction function) { m_function = function; }
    void SetBatchSize(int32_t size) { m_batchSize = size; }
    int32_t GetBatchSize() const { return m_batchSize; }

    // Grows the item array (keep clear empties it); a Scheduled task left with
    // nothing takes itself off the scheduler. Call it while no worker takes items.
    bool Reserve(int32_t capacity, bool keep);
    // Refused (asserts, nothing pushed) when the items do not fit the reserved
    // capacity; otherwise pushed and the task kicked.
    bool Push(void* const* items, int32_t n);
    // Schedules the task when it has no closed gate, or wakes idle threads to join a
    // task already Scheduled.
    void Kick();
    void Clear();
    // See LocklessPtrStack::PopBatch.
    int32_t PopBatch(int32_t n, void** buffer, int32_t* taken) { return m_stack.PopBatch(n, buffer, taken); }
    // A worker's first take, under the task lock and only while working is below max
    // workers: the number of items taken into buffer.
    int32_t TakeBatch(void** buffer);
    int32_t TakeOne(void** buffer);
    void ReleaseWorker();

    bool IsEmpty() override { return m_stack.GetCount() <= 0; }
    void Execute() override;
    const LocklessPtrStack& GetStack() const { return m_stack; }

private:
    int32_t FirstTake(int32_t n, void** buffer);

    LocklessPtrStack m_stack;
    int32_t m_batchSize = 1;
    ItemFunction m_function = nullptr;
};

} // namespace System
