#pragma once
// Per-instance singletons: a middleware instance has a table of eleven slots, one per
// kind of top-level object (1 the network facade, 3 the core), and an InstanceControl is
// the registration of one object in one slot.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class InstanceControl;
class RefCountedObject;

class InstanceControlTable : public RootObject {
public:
    static constexpr uint32_t kSlotCount = 11;
    enum Kind : int32_t { kNetwork = 1, kCore = 3 };

    InstanceControlTable() = default;
    // Registers control at once; the table is valid only when that succeeded.
    InstanceControlTable(InstanceControl* control, int32_t kind);

    // Each signals a system error and fails for a kind out of range (negative kinds
    // included); Register also for a slot already taken.
    bool Register(InstanceControl* control, int32_t kind);
    bool Unregister(InstanceControl* control, int32_t kind);
    InstanceControl* Get(int32_t kind) const;
    bool IsValid() const { return m_valid; }

private:
    InstanceControl* m_slots[kSlotCount] = {};
    bool m_valid = true;
};

class InstanceControl : public RootObject {
public:
    InstanceControl(int32_t kind, int32_t instance);
    ~InstanceControl() override;

    // No reference is taken.
    void SetObject(RefCountedObject* object);
    RefCountedObject* GetObject() const { return m_object; }
    bool IsRegistered() const { return m_registered; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetInstance() const { return m_instance; }

private:
    int32_t m_instance = 0;
    int32_t m_kind = 0;
    RefCountedObject* m_object = nullptr;
    bool m_registered = false;
};

// An instance control in the calling thread's current instance (0 unless a dispatch of
// several instances made another current), held inside its singleton.
class PseudoSingleton : public InstanceControl {
public:
    explicit PseudoSingleton(int32_t kind);
};

} // namespace Ostrel
