#pragma once
// The base of entity components: a flags word (enabled bit 26, in-world bit
// 27) and the owner entity. The entity manager asks each component for the
// per-kind update lists it joins and sends it transform updates.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class BoundingVolume;
class Entity;
class World;
struct zefMatrix44;

class Component : public ManagedObject {
    KV_REFLECTED_CLASS(Component)

public:
    static constexpr uint32_t kEnabled = 1u << 26;
    static constexpr uint32_t kInWorld = 1u << 27;
    // The entity manager's per-kind update lists: 0 to kUpdateListCount - 1.
    static constexpr int32_t kUpdateListCount = 30;

    Component() = default;
    Object* Clone(Object* destination) const override;
    // The component part: the enabled byte.
    void LoadBinary(BinaryReadStream* stream) override;

    // Appends the ids of the update lists the component joins; none here.
    virtual void GetUpdateLists(SmallArray<int32_t>* lists) const;
    virtual void PostLoad(uint32_t phase);
    // Re-sends the activation state.
    virtual void NotifyActivation();
    // The owner's world transform changed.
    virtual void OnTransformUpdate(const zefMatrix44* worldMatrix);
    // False: no volume.
    virtual bool GetBoundingVolume(BoundingVolume* volume) const;
    // The owner entity entered or left the world; nothing here.
    virtual void OnAddToWorld(World* world);
    virtual void OnRemoveFromWorld(World* world);

    // Per-frame hooks the world pipeline calls through the update lists; nothing here.
    virtual void UpdatePreAI() {}
    virtual void UpdatePreAISingleThreaded() {}
    virtual void UpdateAfterPhysics() {}
    virtual void UpdateAfter() {}
    virtual void DispatchAnimEvents() {}

    Entity* GetOwner() const { return m_owner; }
    void SetOwner(Entity* owner) { m_owner = owner; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsEnabled() const { return (m_flags & kEnabled) != 0; }
    // Calls NotifyActivation only when the flag changes.
    void SetEnabled(bool enabled);

protected:
    // The clone step of the component part.
    void CopyComponentPart(Component* copy) const;

private:
    uint32_t m_flags = 0;
    Entity* m_owner = nullptr;
};
