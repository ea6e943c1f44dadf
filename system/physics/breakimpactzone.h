#pragma once
// How a breakable object acts on its surroundings when it breaks: every physics
// body inside its detection volume may get an impact towards the volume's centre and
// loses its entity's constraints; characters inside react (pushed away from the
// breakable object unless a derived zone says otherwise).

#include "ai/detectionshape.h"
#include "engine/object/handle.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Entity;
class World;

class BreakImpactZone {
public:
    // Collision layer of the volume's query.
    static constexpr uint32_t kLayer = 20;
    // Entities closer to the owner than this are pushed.
    static constexpr float kPushRadius = 2.5f;
    // Below this distance there is no direction to push in.
    static constexpr float kMinPushDistance = 0.0005f;
    // Entity types that are never pushed: main type 2 unless its sub-type is 6.
    static constexpr uint32_t kKeptMainType = 2;
    static constexpr uint32_t kPushedSubType = 6;

    BreakImpactZone();
    virtual ~BreakImpactZone();
    BreakImpactZone(const BreakImpactZone&) = delete;
    BreakImpactZone& operator=(const BreakImpactZone&) = delete;

    // One reference each for the zone's owner and the volume's owner.
    void SetOwner(const Handle& owner);
    // The object whose volume is queried (binding count).
    void SetShapeTarget(HandleContainer* target);
    // Takes over the reference that came with the call.
    void AddProcessedEntity(HandleContainer* entity);

    void Apply(bool react, int32_t value);
    // Base form: pushes the entity out unless it is kept by its type; value unused.
    virtual void OnEntityInside(Entity* entity, int32_t value);
    void PushEntityOut(Entity* entity);

    DetectionShape* GetDetectionShape() { return &m_detectionShape; }
    World* GetWorld() const { return m_world; }
    void SetWorld(World* world) { m_world = world; }
    const SmallArray<Handle>& GetProcessedEntities() const { return m_processed; }
    const Handle& GetOwner() const { return m_owner; }

    float m_impactChance = 1.0f;
    float m_impactMagnitude = 1.0f;
    int32_t m_damageKind = 1;

private:
    void BreakConstraints(Entity* entity);
    bool IsProcessed(HandleContainer* container) const;

    DetectionShape m_detectionShape;
    World* m_world = nullptr;
    SmallArray<Handle> m_processed;
    Handle m_owner;
};
