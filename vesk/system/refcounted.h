#pragma once
// The player's reference-counting convention: a virtual table, then a signed 32-bit
// count changed only with interlocked instructions. Whoever brings the count to 0
// destroys the object and returns its storage to the host.

#include <cstdint>

namespace Vesk {

class RefCounted {
public:
    virtual ~RefCounted() = default;
    // Runs the destructor and gives the storage back (through VeskSystem::HostFree).
    virtual void DestroyAndFree() = 0;

    void Retain() { __atomic_add_fetch(&m_refCount, 1, __ATOMIC_SEQ_CST); }
    // Destroys the object when the count reaches 0.
    void Release() {
        if (__atomic_sub_fetch(&m_refCount, 1, __ATOMIC_SEQ_CST) == 0)
            DestroyAndFree();
    }
    int32_t RefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_SEQ_CST); }

protected:
    RefCounted() = default;
    int32_t m_refCount = 0;
};

// Holds one reference. Assignment retains the new object before releasing the old.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* object) : m_object(object) {
        if (m_object)
            m_object->Retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
    ~RefPtr() {
        if (m_object)
            m_object->Release();
    }
    RefPtr& operator=(const RefPtr& other) { return Assign(other.m_object); }
    RefPtr& Assign(T* object) {
        if (object == m_object)
            return *this;
        if (object)
            object->Retain();
        T* old = m_object;
        m_object = object;
        if (old)
            old->Release();
        return *this;
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace Vesk
