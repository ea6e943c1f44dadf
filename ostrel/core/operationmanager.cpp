#include "ostrel/core/operationmanager.h"

#include "ostrel/core/core.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"

namespace Ostrel {

namespace {
class DispatchScope {
public:
    DispatchScope() : m_lock(GetDispatchLock()) {
        if (m_lock)
            m_lock->Enter();
    }
    ~DispatchScope() {
        if (m_lock)
            m_lock->Leave();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    MutexPrimitive* m_lock;
};
} // namespace

void OperationManager::RegisterCallback(OperationCallback* callback) {
    DispatchScope hold;
    auto it = m_callbacks.begin();
    while (it != m_callbacks.end() && (*it)->GetPriority() <= callback->GetPriority())
        ++it;
    m_callbacks.insert(it, callback);
}

bool OperationManager::UnregisterCallback(OperationCallback* callback) {
    DispatchScope hold;
    for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
        if (*it == callback) {
            m_callbacks.erase(it);
            return true;
        }
    }
    return false;
}

void OperationManager::CallRange(Operation* operation, int32_t low, int32_t high) {
    for (OperationCallback* callback : m_callbacks) {
        if (callback->GetPriority() < low)
            continue;
        if (callback->GetPriority() > high)
            break;
        callback->Call(operation);
    }
}

void OperationManager::BeginOperation(Operation* operation) {
    if (m_keepStack)
        m_stack.push_back(operation);
    CallRange(operation, kLowestPriority, -1);
}

void OperationManager::EndOperation(Operation* operation) {
    CallRange(operation, 1, kHighestPriority);
    if (m_keepStack && !m_stack.empty())
        m_stack.pop_back();
}

void OperationManager::TraceOperationStack(uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    const bool shown = log->HasAnyFlag(flags);
    if (shown)
        log->Print("begin operation stack trace");
    for (Operation* operation : m_stack)
        operation->Trace(Operation::kCustomTrace, flags);
    if (shown)
        log->Print("end operation stack trace");
}

} // namespace Ostrel
