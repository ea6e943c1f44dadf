#pragma once
// A task that runs one delegate per run on one thread at a time: before-callback,
// main delegate, after-callback, all under the task lock.

#include "engine/task/task.h"

namespace System {

class CallbackTask : public Task {
public:
    // The middle word is kept for the callers that pass one; it is not used.
    CallbackTask(const char* name, uintptr_t unused, int32_t queueClass);
    explicit CallbackTask(const char* name, int32_t queueClass = 1) : CallbackTask(name, 0, queueClass) {}

    void SetCallback(const Delegate& callback) { m_callback = callback; }
    const Delegate& GetCallback() const { return m_callback; }
    bool IsEmpty() override { return false; }
    void Execute() override;

private:
    Delegate m_callback;
};

} // namespace System
