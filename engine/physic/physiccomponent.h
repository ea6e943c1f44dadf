#pragma once
// Components that own physics bodies. A body is found by its index inside the
// component (the kit object's property 0x1D1D1D1D); impacts arrive through the
// component's impact operation.

#include "engine/component/component.h"
#include "engine/object/handle.h"
#include "platform/physkit/kitmath.h"
#include "system/math/vector4.h"

#include <cstdint>

class ActionComponent;

// One body of a physics component: its mass and its kit rigid body's transform.
struct PhysicBody {
    float Mass = 1.0f;
    PhysKit::Transform m_kitTransform = PhysKit::Transform::Identity();

    zefVector4 GetPosition() const {
        const PhysKit::Vector4& t = m_kitTransform.rows[3];
        return zefVector4::Set(t.x, t.y, t.z, 0.0f);
    }
};

// What an impact operation is told.
struct ImpactRecord {
    zefVector4 position = zefVector4::Zero();
    zefVector4 direction = zefVector4::Zero();
    float magnitude = 0.0f;
    float mass = 0.0f;
    int32_t damageKind = 0;
    uint32_t packedKey = 0;
    Handle entity;
};

class PhysicComponent : public Component {
    KV_REFLECTED_CLASS(PhysicComponent)

public:
    // The kit property that holds a body's index inside its component.
    static constexpr uint32_t kBodyIndexProperty = 0x1D1D1D1Du;

    PhysicComponent() = default;

    // Null when the component has no body of that index.
    virtual PhysicBody* GetBody(int32_t index);
    // The kit transform of the body; false (output untouched) when there is none.
    virtual bool GetBodyWorldTransform(int32_t index, PhysKit::Transform* out);
    // Nothing here.
    virtual void ApplyImpact(const ImpactRecord& impact);

    // The world pipeline's physics steps; nothing here.
    // Finds the owner's action component and hands it to GatherActionData.
    void UpdateGatherActionData();
    virtual void GatherActionData(ActionComponent* action);
    virtual void BeforeSimulation() {}
    virtual void AfterSimulation() {}
    virtual void AfterAnimation() {}
    // Called by the physics step for the enabled components of update list 18.
    virtual void UpdateBroadphase() {}
};
