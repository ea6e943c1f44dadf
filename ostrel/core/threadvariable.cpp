#include "ostrel/core/threadvariable.h"

#include "platform/thread/thread.h"

namespace Ostrel {

namespace {

// Runs the registry's thread-ended operation when a thread that touched a variable
// ends; without it, entries of plain threads would live for ever and a new thread with
// a reused id would inherit them.
struct ThreadExitHook {
    bool armed = false;
    ~ThreadExitHook() {
        if (armed)
            ThreadVariableRegistry::Get().ThreadEnded();
    }
};

thread_local ThreadExitHook t_exitHook;
thread_local uint32_t t_threadId = 0;

} // namespace

uint32_t ThreadVariableRoot::CurrentThreadId() {
    if (t_threadId == 0)
        t_threadId = ::Platform::GetCurrentThreadId();
    return t_threadId;
}

void ThreadVariableRoot::NoteThreadAccess() { t_exitHook.armed = true; }

ThreadVariableRoot::ThreadVariableRoot() = default;

void ThreadVariableRoot::Register() { ThreadVariableRegistry::Get().Register(this); }

ThreadVariableRoot::~ThreadVariableRoot() { Unregister(); }

void ThreadVariableRoot::Unregister() {
    if (m_registered)
        ThreadVariableRegistry::Get().Unregister(this);
}

ThreadVariableRegistry& ThreadVariableRegistry::Get() {
    static ThreadVariableRegistry registry;
    return registry;
}

ThreadVariableRegistry::~ThreadVariableRegistry() {
    ClearAll();
    ScopedCS hold(m_lock);
    m_alive = false;
    for (ThreadVariableRoot* v = m_head; v != nullptr;) {
        ThreadVariableRoot* next = v->m_next;
        v->m_previous = v->m_next = nullptr;
        v->m_registered = false;
        v = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

void ThreadVariableRegistry::Register(ThreadVariableRoot* variable) {
    ScopedCS hold(m_lock);
    if (!m_alive || variable->m_registered)
        return;
    variable->m_previous = m_tail;
    variable->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = variable;
    else
        m_head = variable;
    m_tail = variable;
    variable->m_registered = true;
    ++m_count;
}

void ThreadVariableRegistry::Unregister(ThreadVariableRoot* variable) {
    ScopedCS hold(m_lock);
    if (!m_alive || !variable->m_registered)
        return;
    if (variable->m_previous)
        variable->m_previous->m_next = variable->m_next;
    else
        m_head = variable->m_next;
    if (variable->m_next)
        variable->m_next->m_previous = variable->m_previous;
    else
        m_tail = variable->m_previous;
    variable->m_previous = variable->m_next = nullptr;
    variable->m_registered = false;
    --m_count;
}

void ThreadVariableRegistry::ThreadEnded() {
    ScopedCS hold(m_lock);
    if (!m_alive)
        return;
    for (ThreadVariableRoot* v = m_head; v != nullptr; v = v->m_next)
        v->ClearCurrentThread();
}

void ThreadVariableRegistry::ClearAll() {
    ScopedCS hold(m_lock);
    if (!m_alive)
        return;
    for (ThreadVariableRoot* v = m_head; v != nullptr; v = v->m_next)
        v->ClearAll();
}

} // namespace Ostrel
