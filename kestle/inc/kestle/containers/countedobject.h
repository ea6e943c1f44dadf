#pragma once
// Objects shared by several owners across threads, freed by whichever owner lets
// go last. The count starts at 0; the first CountedPtr raises it to 1, and the
// pointer whose release takes it from 1 to 0 (and only that one) calls
// DeleteSelf. An object whose count was never raised is never freed by pointers.
// Counted objects must come from the memory interface (System::Memory::NewObject),
// since DeleteSelf returns the block to the allocator that owns it.

#include <atomic>
#include <cstdint>

namespace Kestle {

class CountedObject {
public:
    CountedObject() = default;
    CountedObject(const CountedObject&) : m_count(0) {}
    CountedObject& operator=(const CountedObject&) { return *this; }
    virtual ~CountedObject() = default;

    // Runs the destructor without freeing, then frees the block (object delete
    // kind) to the allocator the address map finds for it.
    virtual void DeleteSelf();

    void AddReference() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // True when this call dropped the last reference.
    bool DropReference() { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int32_t GetReferenceCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_count{0};
};

template <typename T>
class CountedPtr {
public:
    CountedPtr() = default;
    CountedPtr(T* object) : m_object(object) {
        if (m_object)
            m_object->AddReference();
    }
    CountedPtr(const CountedPtr& other) : CountedPtr(other.m_object) {}
    CountedPtr(CountedPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~CountedPtr() { Release(); }

    // Holding the same object already (null included) changes nothing, so the
    // only reference is never dropped by assigning it to itself.
    CountedPtr& Assign(T* object) {
        if (object == m_object)
            return *this;
        if (object)
            object->AddReference();
        Release();
        m_object = object;
        return *this;
    }
    CountedPtr& operator=(const CountedPtr& other) { return Assign(other.m_object); }
    CountedPtr& operator=(T* object) { return Assign(object); }
    CountedPtr& operator=(CountedPtr&& other) noexcept {
        if (this != &other) {
            Release();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void Release() {
        T* object = m_object;
        m_object = nullptr;
        if (object && object->DropReference())
            object->DeleteSelf();
    }

    T* m_object = nullptr;
};

} // namespace Kestle
