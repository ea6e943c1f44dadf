#pragma once
// Hooks around operations: callbacks ordered by priority run as an operation begins
// (-1024..-1) and as it ends (1..1024). Optionally keeps the stack of operations in
// progress so it can be traced.

#include "ostrel/core/operation.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class OperationCallback : public RootObject {
public:
    explicit OperationCallback(int32_t priority) : m_priority(priority) {}
    ~OperationCallback() override = default;
    int32_t GetPriority() const { return m_priority; }
    virtual void Call(Operation* operation) = 0;

private:
    int32_t m_priority;
};

class OperationManager : public RootObject {
public:
    static constexpr int32_t kLowestPriority = -1024;
    static constexpr int32_t kHighestPriority = 1024;

    explicit OperationManager(bool keepStack = false) : m_keepStack(keepStack) {}
    OperationManager(const OperationManager& other) = default;
    OperationManager& operator=(const OperationManager& other) = default;
    ~OperationManager() override = default;

    // Both take the dispatch lock of the current core's scheduler, when there is one.
    void RegisterCallback(OperationCallback* callback);
    bool UnregisterCallback(OperationCallback* callback);

    void BeginOperation(Operation* operation);
    // Removes the newest stack entry: operations end in the reverse order of their start.
    void EndOperation(Operation* operation);
    void TraceOperationStack(uint32_t flags);

    size_t GetStackDepth() const { return m_stack.size(); }
    Operation* GetStackTop() const { return m_stack.empty() ? nullptr : m_stack.back(); }

private:
    void CallRange(Operation* operation, int32_t low, int32_t high);

    qList<OperationCallback*> m_callbacks;
    qList<Operation*> m_stack;
    bool m_keepStack;
};

} // namespace Ostrel
