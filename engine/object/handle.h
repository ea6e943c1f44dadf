#pragma once
// Handle values: one pointer to a HandleContainer, never null (no object is the
// shared null container). Handle and SloppyHandle hold a unit of the container's
// reference count and keep only the container alive; Reference holds a unit of
// the object-binding count and keeps the object alive. Copies take no lock; a
// release takes the manager's lock only when its count reaches zero.

#include "engine/object/handlecontainer.h"

class HandleManager;

namespace HandleValue {

// The shared null container: object null, id 0, published, both counts preset.
extern HandleContainer g_nullContainer;
inline HandleContainer* NullContainer() { return &g_nullContainer; }

// The slow halves: the last unit of a count went.
void OnLastReference(HandleContainer* container);
void OnLastBinding(HandleContainer* container);
// A binding count already at its 24-bit limit: refused and reported.
void OnBindingOverflow(HandleContainer* container);

inline void AddReference(HandleContainer* container) {
    container->referenceCount.fetch_add(1, std::memory_order_relaxed);
}
inline void ReleaseReference(HandleContainer* container) {
    if (container->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        container->GetBindingCount() == 0)
        OnLastReference(container);
}
// Takes one binding unit of the container and returns it. A count already at
// its 24-bit limit is refused (it would run into the queued bit): the fault is
// reported and a unit of the null container is taken instead.
inline HandleContainer* AddBinding(HandleContainer* container) {
    uint32_t state = container->state.load(std::memory_order_relaxed);
    do {
        if ((state & HandleContainer::kBindingMask) == HandleContainer::kBindingMask) {
            OnBindingOverflow(container);
            container = NullContainer();
            container->state.fetch_add(1, std::memory_order_acq_rel);
            return container;
        }
    } while (!container->state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel,
                                                     std::memory_order_relaxed));
    return container;
}
inline void ReleaseBinding(HandleContainer* container) {
    const uint32_t now = container->state.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if ((now & HandleContainer::kBindingMask) == 0)
        OnLastBinding(container);
}

} // namespace HandleValue

class Handle {
public:
    Handle() : m_container(HandleValue::NullContainer()) { HandleValue::AddReference(m_container); }
    // Takes a new unit of the given container (which must be live).
    explicit Handle(HandleContainer* container) : m_container(container) { HandleValue::AddReference(container); }
    // The object's container, created on demand (with a generated id when the
    // object has none).
    explicit Handle(ManagedObject* object);
    Handle(const Handle& other) : m_container(other.m_container) { HandleValue::AddReference(m_container); }
    Handle& operator=(const Handle& other) {
        HandleContainer* old = m_container;
        HandleValue::AddReference(other.m_container);
        m_container = other.m_container;
        HandleValue::ReleaseReference(old);
        return *this;
    }
    ~Handle() { HandleValue::ReleaseReference(m_container); }

    // Drops the unit and points at the null container.
    void Release() {
        HandleContainer* old = m_container;
        m_container = HandleValue::NullContainer();
        HandleValue::AddReference(m_container);
        HandleValue::ReleaseReference(old);
    }
    // Takes the container of an object id (and object, either may be 0/null).
    void Acquire(ObjectID id, ManagedObject* object);

    ManagedObject* Get() const { return m_container->Read(); }
    ManagedObject* GetRaw() const { return m_container->ReadRaw(); }
    ObjectID GetObjectID() const { return m_container->objectID; }
    HandleContainer* GetContainer() const { return m_container; }
    bool IsNull() const { return m_container == HandleValue::NullContainer(); }

private:
    HandleContainer* m_container;
};

// The same form and counting as Handle; a type of its own for reflection.
class SloppyHandle : public Handle {
public:
    using Handle::Handle;
};

class Reference {
public:
    Reference() : m_container(HandleValue::AddBinding(HandleValue::NullContainer())) {}
    explicit Reference(HandleContainer* container) : m_container(HandleValue::AddBinding(container)) {}
    explicit Reference(ManagedObject* object);
    Reference(const Reference& other) : m_container(HandleValue::AddBinding(other.m_container)) {}
    Reference& operator=(const Reference& other) {
        HandleContainer* old = m_container;
        m_container = HandleValue::AddBinding(other.m_container);
        HandleValue::ReleaseBinding(old);
        return *this;
    }
    ~Reference() { HandleValue::ReleaseBinding(m_container); }

    void Release() {
        HandleContainer* old = m_container;
        m_container = HandleValue::AddBinding(HandleValue::NullContainer());
        HandleValue::ReleaseBinding(old);
    }
    void Acquire(ObjectID id, ManagedObject* object);

    ManagedObject* Get() const { return m_container->Read(); }
    ManagedObject* GetRaw() const { return m_container->ReadRaw(); }
    ObjectID GetObjectID() const { return m_container->objectID; }
    HandleContainer* GetContainer() const { return m_container; }
    bool IsNull() const { return m_container == HandleValue::NullContainer(); }

private:
    HandleContainer* m_container;
};
