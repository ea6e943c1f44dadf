#pragma once
// A detection volume: the shape of the object it is bound to (its owned handle),
// placed at its transform, queried for contacts in a world. The owner handle names
// the entity the volume belongs to.

#include "engine/object/handle.h"
#include "system/math/matrix44.h"
#include "system/physics/closestpointsquery.h"

#include <cstdint>

class AllCdPointCollector;
class CollisionFilterInfo;
class World;

class DetectionShape {
public:
    static constexpr uint8_t kFlagBit2 = 1u << 2;
    static constexpr uint8_t kFlagBit3 = 1u << 3;

    DetectionShape();
    DetectionShape(const DetectionShape&) = delete;
    DetectionShape& operator=(const DetectionShape&) = delete;

    Handle& GetOwnerHandle() { return m_owner; }
    // A binding reference: keeps the bound shape object alive.
    Reference& GetOwnedHandle() { return m_owned; }
    CollisionFilterInfo* GetFilter() { return m_query.GetFilter(); }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    const zefMatrix44& GetTransform() const { return m_transform; }
    void SetTransform(const zefMatrix44& transform) { m_transform = transform; }
    // Translation of the transform, w = 0.
    zefVector4 GetCentre() const { return m_transform.GetTranslation(); }

    // Fills the collector with the contacts of the bound shape at the transform in
    // that world; false (collector untouched) when no query ran.
    bool Collect(World* world, AllCdPointCollector* collector);

private:
    Handle m_owner;
    Reference m_owned;
    ClosestPointsQuery m_query;
    uint8_t m_flags = 0;
    zefMatrix44 m_transform;
};
