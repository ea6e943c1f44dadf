#pragma once
// Pseudo-global variables: one value per middleware instance, chained in one process-wide
// list so that instances can be added and reset together. Instance 0's value lives in
// the variable itself; the other instances' values are copies made while the instance
// count is above 1.

#include "ostrel/core/memorymanager.h"
#include "ostrel/core/rootobject.h"

#include <cstdint>
#include <new>

namespace Ostrel {

class PseudoGlobalVariableRoot : public RootObject {
public:
    ~PseudoGlobalVariableRoot() override = default;
    virtual void AllocateCopies() = 0;
    virtual void FreeCopies() = 0;
    virtual void ResetCopy(uint32_t instance) = 0;
    virtual PseudoGlobalVariableRoot* GetNext() const { return m_next; }
    virtual void SetNext(PseudoGlobalVariableRoot* next) { m_next = next; }

private:
    PseudoGlobalVariableRoot* m_next = nullptr;
};

class PseudoGlobalVariableList {
public:
    static constexpr uint32_t kNotFound = 0xFFFF;

    static void Add(PseudoGlobalVariableRoot* variable);
    // A variable not in the list is left alone.
    static void Remove(PseudoGlobalVariableRoot* variable);
    static PseudoGlobalVariableRoot* GetAt(uint32_t position);
    static uint32_t GetPosition(const PseudoGlobalVariableRoot* variable);
    static uint32_t GetCount();

    static uint32_t GetInstanceCount();
    // Stores n and has every variable allocate its copies.
    static void SetInstanceCount(uint32_t count);
    // Every variable frees its copies; the instance count becomes 1.
    static void ReleaseAllCopies();
    static void ResetInstance(uint32_t instance);
};

template <typename T>
class PseudoGlobalVariable : public PseudoGlobalVariableRoot {
public:
    explicit PseudoGlobalVariable(const T& defaultValue) : m_value(defaultValue), m_default(defaultValue) {
        PseudoGlobalVariableList::Add(this);
        if (PseudoGlobalVariableList::GetInstanceCount() > 1)
            AllocateCopies();
    }
    ~PseudoGlobalVariable() override {
        PseudoGlobalVariableList::Remove(this);
        FreeCopies();
    }

    // Instance 0 reads the variable's own value; others read their copy.
    T& Get(uint32_t instance = 0) {
        if (instance == 0 || m_copies == nullptr || instance >= m_copyCount)
            return m_value;
        return m_copies[instance];
    }
    void Set(const T& value, uint32_t instance = 0) { Get(instance) = value; }
    const T& GetDefault() const { return m_default; }
    uint32_t GetCopyCount() const { return m_copyCount; }

    void AllocateCopies() override {
        FreeCopies();
        const uint32_t count = PseudoGlobalVariableList::GetInstanceCount();
        void* p = MemoryManager::AllocateArrayTagged(sizeof(T) * count, "PseudoGlobalVariable", 0);
        if (p == nullptr)
            return;
        m_copies = static_cast<T*>(p);
        for (uint32_t i = 0; i < count; ++i)
            new (&m_copies[i]) T(m_default);
        m_copyCount = count;
    }

    void FreeCopies() override {
        if (m_copies == nullptr)
            return;
        for (uint32_t i = 0; i < m_copyCount; ++i)
            m_copies[i].~T();
        MemoryManager::FreeArray(m_copies);
        m_copies = nullptr;
        m_copyCount = 0;
    }

    void ResetCopy(uint32_t instance) override {
        if (m_copies != nullptr && instance < m_copyCount)
            m_copies[instance] = m_default;
    }

private:
    T* m_copies = nullptr;
    uint32_t m_copyCount = 0;
    T m_value;
    T m_default;
};

} // namespace Ostrel
