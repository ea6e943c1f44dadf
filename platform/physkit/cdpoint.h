#pragma once
// Contact points handed to collectors. The separating normal points from body B (the
// touched one) towards body A (the query's own) and carries the signed distance in w:
// negative when the bodies penetrate. The position lies on B's surface.

#include "platform/physkit/collidable.h"
#include "platform/physkit/kitmath.h"

#include <cstdint>

namespace PhysKit {

struct CdPoint {
    Vector4 m_position;
    Vector4 m_separatingNormal;
    const CdBody* m_cdBodyA;
    const CdBody* m_cdBodyB;

    float GetDistance() const { return m_separatingNormal.w; }
};

// A point as a collector keeps it after the query: the bodies reduced to their root
// collidables and leaf shape keys (the child bodies live only during the query).
struct RootCdPoint {
    Vector4 m_position;
    Vector4 m_separatingNormal;
    const Collidable* m_rootCollidableA;
    int32_t m_shapeKeyA;
    const Collidable* m_rootCollidableB;
    int32_t m_shapeKeyB;

    float GetDistance() const { return m_separatingNormal.w; }
};

} // namespace PhysKit
