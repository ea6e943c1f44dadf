#pragma once
// The hit record of physics queries and the array that collects them. A hit names
// the touched component together with its owner entity's handle and serial, so that a
// reader can tell when the entity went away or was replaced since the query.

#include "engine/object/handle.h"
#include "system/math/vector4.h"

#include <cstdint>
#include <vector>

class Component;

struct CollisionHit {
    // Orientation classes of the normal.
    static constexpr uint32_t kGround = 1;
    static constexpr uint32_t kWall = 4;
    static constexpr uint32_t kCeiling = 8;
    static constexpr float kOrientationLimit = 0.707f;

    zefVector4 m_position = zefVector4::Zero();
    zefVector4 m_normal = zefVector4::Zero();
    float m_distance = 0.0f;
    float m_extra = 0.0f;
    uint32_t m_orientationMask = 0;
    // (body index << 16) | shape key of the touched body.
    uint32_t m_packedKey = 0;
    // Shape key of the query's own body.
    uint32_t m_secondKey = 0;

    // Stores the component, its owner entity's serial and one reference on the
    // entity's handle container; null (or a component without owner) stores an
    // empty reference.
    void SetComponent(Component* component);
    Component* GetComponent() const { return m_component; }
    HandleContainer* GetEntityContainer() const { return m_entity.GetContainer(); }
    ObjectID GetEntitySerial() const { return m_entitySerial; }
    // Clears the component when the entity's handle no longer resolves to it or
    // carries another serial; false then.
    bool ValidateComponent();
    // From the normal's z; clears the w lanes of position and normal.
    void SetOrientationMask();

private:
    Component* m_component = nullptr;
    Handle m_entity;
    ObjectID m_entitySerial = 0;
};

class CollisionHitArray {
public:
    CollisionHitArray() = default;
    CollisionHitArray(const CollisionHitArray&) = delete;
    CollisionHitArray& operator=(const CollisionHitArray&) = delete;

    // Opens count new default records at the end; returns the first.
    CollisionHit* Append(uint32_t count);
    uint32_t GetCount() const { return uint32_t(m_hits.size()); }
    CollisionHit* GetAt(uint32_t index) { return &m_hits[index]; }
    // Null when empty / after the last.
    CollisionHit* First();
    CollisionHit* Next(CollisionHit* hit);
    // Destroys every record (their references go); the storage stays.
    void Clear() { m_hits.clear(); }

private:
    std::vector<CollisionHit> m_hits;
};
