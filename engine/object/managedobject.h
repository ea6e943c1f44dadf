#pragma once
// An Object with an identity word that ties it to the object manager and to its
// handle container. The word's low 18 bits hold the container index plus one;
// bit 26 marks an object that a pointer slot owns; bit 27 marks an object whose
// body a loader is reading; bit 28 marks
// registration in the object manager; bit 29 marks an object that lives inside
// another object's storage; bits 26-29 survive container writes.

#include "engine/object/object.h"

#include <atomic>
#include <cstdint>

class ManagedObject : public Object {
    KV_REFLECTED_CLASS_ID(ManagedObject, 0xBB96607Du)

public:
    static constexpr uint32_t kIndexMask = 0x3FFFF;
    static constexpr uint32_t kReadMask = 0xC3FFFFFFu;
    static constexpr uint32_t kKeptBits = 0x3C000000u;
    static constexpr uint32_t kRegistered = 0x10000000u;
    static constexpr uint32_t kEmbedded = 0x20000000u;
    static constexpr uint32_t kBodyUnderLoad = 0x08000000u;
    static constexpr uint32_t kOwnedBySlot = 0x04000000u;

    ManagedObject() = default;
    // A copy starts without identity: no id, no container.
    ManagedObject(const ManagedObject&) : Object() {}
    ManagedObject& operator=(const ManagedObject&) { return *this; }
    ~ManagedObject() override = default;

    void Serialize(ObjectSerializer* serializer) override;
    void LoadBinary(BinaryReadStream*) override {}
    Object* Clone(Object* destination) const override;
    void Detach() override;

    // Hooks whose meaning each derived class states; empty here.
    virtual void OnHookA(uintptr_t) {}
    virtual void OnHookB(uintptr_t) {}
    virtual bool QueryHookC() { return false; }
    virtual void OnHookD(uintptr_t) {}
    virtual uint32_t QueryHookE() { return 0; }
    virtual void OnHookF(uintptr_t) {}
    virtual void OnHookG(uintptr_t) {}

    ObjectID GetObjectID();
    bool HasHandleContainer() const { return (m_state.load(std::memory_order_acquire) & kReadMask) != 0; }
    // The container index, or -1 when none.
    int32_t GetContainerIndex() const {
        return int32_t(m_state.load(std::memory_order_acquire) & kReadMask) - 1;
    }
    // Writes index + 1, keeping bits 26-29. An index whose successor does not
    // fit in 18 bits is refused (reported, nothing written): false.
    bool SetContainerIndex(uint32_t index);
    void ClearContainerIndex();
    bool IsRegistered() const { return (m_state.load(std::memory_order_acquire) & kRegistered) != 0; }
    void SetRegistered(bool on) {
        on ? m_state.fetch_or(kRegistered, std::memory_order_acq_rel)
           : m_state.fetch_and(~kRegistered, std::memory_order_acq_rel);
    }
    // An embedded value is ended by the object that holds it; a handle container
    // whose last binding goes only lets go of it.
    bool IsEmbedded() const { return (m_state.load(std::memory_order_acquire) & kEmbedded) != 0; }
    void SetEmbedded(bool on) {
        on ? m_state.fetch_or(kEmbedded, std::memory_order_acq_rel)
           : m_state.fetch_and(~kEmbedded, std::memory_order_acq_rel);
    }
    // While a loader reads the body, a container whose last binding goes keeps
    // the object instead of ending it under the loader.
    bool IsBodyUnderLoad() const { return (m_state.load(std::memory_order_acquire) & kBodyUnderLoad) != 0; }
    void SetBodyUnderLoad(bool on) {
        on ? m_state.fetch_or(kBodyUnderLoad, std::memory_order_acq_rel)
           : m_state.fetch_and(~kBodyUnderLoad, std::memory_order_acq_rel);
    }
    // An object that a pointer slot owns (a dynamic property value a load read
    // inline) is ended by that slot's holder; a container whose last binding
    // goes only lets go of it.
    bool IsOwnedBySlot() const { return (m_state.load(std::memory_order_acquire) & kOwnedBySlot) != 0; }
    void SetOwnedBySlot(bool on) {
        on ? m_state.fetch_or(kOwnedBySlot, std::memory_order_acq_rel)
           : m_state.fetch_and(~kOwnedBySlot, std::memory_order_acq_rel);
    }
    uint32_t GetStateWord() const { return m_state.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> m_state{0};
};

// ObjectAllocator (abstract): registered beside Object at start-up.
class ObjectAllocator : public ManagedObject {
    KV_REFLECTED_CLASS_ID(ObjectAllocator, 0x22u)
};
