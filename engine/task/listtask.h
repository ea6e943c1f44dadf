#pragma once
// List tasks: a task that holds an array of item pointers and calls one operation on
// every item, letting up to eight task threads take items from the array at once.
// The array is filled by a gather that runs before the task is scheduled; each run
// consumes it. Items are taken from the top (highest index first), one by one or in
// batches; a thread gives way between batches once the scheduler's wake count moves.

#include "engine/task/task.h"

#include <atomic>
#include <cstdint>

namespace System {

class ListTaskBase : public Task {
public:
    // Queue class 1, max workers 8, no name; batch 1, no items.
    ListTaskBase();
    // Frees the array when it owns it.
    ~ListTaskBase() override;

    bool IsEmpty() override { return m_remaining.load(std::memory_order_acquire) <= 0; }
    void Execute() override;

    // Makes room for n items (exact size), keeping the first keep items. The array is
    // owned afterwards. False when allocation failed (nothing changed then).
    bool Reserve(int32_t n, int32_t keep);
    // Points the task at another object's array (not freed by the task).
    void Borrow(void** items, int32_t count);
    // No items, no array (frees an owned one).
    void ReleaseItems();
    // Only before the task is scheduled (the gather side).
    void SetRemaining(int32_t n) { m_remaining.store(n, std::memory_order_release); }
    bool AppendRaw(void* item);

    // Copies the source's items into target; nothing when they are the same task.
    static bool CopyItems(ListTaskBase* target, const ListTaskBase* source);

    void** GetRawItems() const { return m_items; }
    int32_t GetRemaining() const { return m_remaining.load(std::memory_order_acquire); }
    int32_t GetCapacity() const { return m_capacity; }
    bool OwnsItems() const { return m_ownsItems != 0; }
    int32_t GetBatchSize() const { return m_batchSize; }
    void SetBatchSize(int32_t n) { m_batchSize = n; }
    void SetQueueClass(int32_t queueClass) { m_queueClass = queueClass; }
    // Max workers after construction (1 to 8; 255 gives 8).
    void SetMaxWorkers(uint32_t n) { m_maxWorkers = int32_t(n > kMaxWorkers ? kMaxWorkers : (n == 0 ? 1 : n)); }

protected:
    // Calls the operation on items[count - 1] down to items[0].
    virtual void ProcessItems(void* const* items, int32_t count) = 0;

private:
    // The first take of a thread: under the task lock, within max workers.
    bool FirstTake(int32_t step, int32_t* first, int32_t* count);
    // Later takes: no lock, no worker check. Calls BeginExecution on the last take.
    bool Take(int32_t step, int32_t* first, int32_t* count);
    void ReleaseWorker();

    void** m_items = nullptr;
    std::atomic<int32_t> m_remaining{0};
    int32_t m_capacity = 0;
    uint8_t m_ownsItems = 1;
    int32_t m_batchSize = 1;
};

// Items of class T, a member function called on each.
template <typename T>
class ListTask : public ListTaskBase {
public:
    using Item = T;
    using Call = void (T::*)();

    ListTask() = default;
    explicit ListTask(Call call) : m_call(call) {}
    void SetCall(Call call) { m_call = call; }
    Call GetCall() const { return m_call; }
    T* const* GetItems() const { return reinterpret_cast<T* const*>(GetRawItems()); }

protected:
    void ProcessItems(void* const* items, int32_t count) override {
        for (int32_t i = count; i-- > 0;)
            (static_cast<T*>(items[i])->*m_call)();
    }

private:
    Call m_call = nullptr;
};

// Items of class T, a member function called on each with one stored argument word.
template <typename T, typename A>
class ArgumentListTask : public ListTaskBase {
public:
    using Item = T;
    using Call = void (T::*)(A);

    ArgumentListTask() = default;
    ArgumentListTask(Call call, A argument) : m_call(call), m_argument(argument) {}
    void SetCall(Call call, A argument) {
        m_call = call;
        m_argument = argument;
    }
    A GetArgument() const { return m_argument; }
    T* const* GetItems() const { return reinterpret_cast<T* const*>(GetRawItems()); }

protected:
    void ProcessItems(void* const* items, int32_t count) override {
        for (int32_t i = count; i-- > 0;)
            (static_cast<T*>(items[i])->*m_call)(m_argument);
    }

private:
    Call m_call = nullptr;
    A m_argument{};
};

// Items whose operation is reached at the item address plus an adjustment: arrays
// that hold pointers to an enclosing record rather than to the class itself.
template <typename T>
class AdjustedListTask : public ListTaskBase {
public:
    using Item = T;
    using Call = void (T::*)();

    AdjustedListTask() = default;
    AdjustedListTask(Call call, intptr_t adjustment) : m_call(call), m_adjustment(adjustment) {}
    void SetCall(Call call, intptr_t adjustment) {
        m_call = call;
        m_adjustment = adjustment;
    }

protected:
    void ProcessItems(void* const* items, int32_t count) override {
        for (int32_t i = count; i-- > 0;)
            (reinterpret_cast<T*>(static_cast<char*>(items[i]) + m_adjustment)->*m_call)();
    }

private:
    Call m_call = nullptr;
    intptr_t m_adjustment = 0;
};

} // namespace System
