#pragma once
// Per-thread values: a map from the operating-system thread id to a value, entered with
// the default on a thread's first access. Every variable is listed in one registry, and
// a thread that touched any variable drops its entries from all of them when it ends,
// so a later thread that reuses the id starts from the defaults.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class ThreadVariableRoot : public RootObject {
public:
    ThreadVariableRoot();
    ~ThreadVariableRoot() override;

    virtual void ClearAll() {}
    virtual void ClearCurrentThread() {}

    // The calling thread's operating-system id.
    static uint32_t CurrentThreadId();

protected:
    // Joins the registry; a variable calls it once its own state is made.
    void Register();
    // Leaves the registry; a variable calls it before it tears down its own state, so
    // a thread ending meanwhile never reaches a half-destroyed variable.
    void Unregister();
    // Arms the calling thread's exit hook.
    static void NoteThreadAccess();

private:
    friend class ThreadVariableRegistry;
    ThreadVariableRoot* m_previous = nullptr;
    ThreadVariableRoot* m_next = nullptr;
    bool m_registered = false;
};

class ThreadVariableRegistry {
public:
    static ThreadVariableRegistry& Get();

    void Register(ThreadVariableRoot* variable);
    void Unregister(ThreadVariableRoot* variable);
    // Drops the calling thread's value from every variable.
    void ThreadEnded();
    void ClearAll();
    uint32_t GetCount() const { return m_count; }
    bool IsAlive() const { return m_alive; }

    ThreadVariableRegistry() = default;
    ~ThreadVariableRegistry();

private:
    MutexPrimitive m_lock;
    ThreadVariableRoot* m_head = nullptr;
    ThreadVariableRoot* m_tail = nullptr;
    uint32_t m_count = 0;
    bool m_alive = true;
};

template <typename T>
class ThreadVariable : public ThreadVariableRoot {
public:
    explicit ThreadVariable(const T& defaultValue = T()) : m_default(defaultValue) {
        Register();
        Get();
    }
    ~ThreadVariable() override {
        Unregister();
        ClearAll();
    }

    // The reference stays valid until the calling thread's entry is removed.
    T& Get() {
        NoteThreadAccess();
        const uint32_t id = CurrentThreadId();
        ScopedCS hold(m_lock);
        auto it = m_values.find(id);
        if (it == m_values.end())
            it = m_values.emplace(id, m_default).first;
        return it->second;
    }

    void Set(const T& value) {
        NoteThreadAccess();
        const uint32_t id = CurrentThreadId();
        ScopedCS hold(m_lock);
        m_values[id] = value;
    }

    void ClearAll() override {
        ScopedCS hold(m_lock);
        m_values.clear();
    }

    void ClearCurrentThread() override {
        const uint32_t id = CurrentThreadId();
        ScopedCS hold(m_lock);
        m_values.erase(id);
    }

    size_t GetEntryCount() {
        ScopedCS hold(m_lock);
        return m_values.size();
    }
    const T& GetDefault() const { return m_default; }

private:
    T m_default;
    MutexPrimitive m_lock;
    qMap<uint32_t, T> m_values;
};

} // namespace Ostrel
