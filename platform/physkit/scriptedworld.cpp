#include "platform/physkit/scriptedworld.h"

#include "platform/physkit/listshape.h"

namespace PhysKit {

const CdBody* ScriptedWorld::MakeChildBody(const CdBody* parent, const Shape* shape, int32_t shapeKey) {
    CdBody& body = m_bodies.emplace_back();
    body.m_shape = shape;
    body.m_shapeKey = shapeKey;
    body.m_motion = parent->m_motion;
    body.m_parent = parent;
    return &body;
}

uint32_t ScriptedWorld::GetLastFilterInfo() const {
    std::lock_guard<std::mutex> hold(m_lastMutex);
    return m_lastFilter;
}

Transform ScriptedWorld::GetLastTransform() const {
    std::lock_guard<std::mutex> hold(m_lastMutex);
    return m_lastTransform;
}

void ScriptedWorld::getClosestPoints(const Collidable& collidable, const CollisionInput& input,
                                     CdPointCollector& collector) {
    ++m_queryCount;
    {
        std::lock_guard<std::mutex> hold(m_lastMutex);
        m_lastFilter = collidable.m_collisionFilterInfo;
        m_lastTransform = collidable.m_motion != nullptr ? *collidable.m_motion : Transform::Identity();
    }
    if (m_onQuery)
        m_onQuery(collidable);
    for (const ScriptedPoint& s : m_script) {
        const float distance = s.separatingNormal.w;
        if (distance > input.m_tolerance || distance > collector.m_earlyOutDistance)
            continue;
        if (!FiltersCollide(collidable.m_collisionFilterInfo, s.bodyB->GetRootCollidable()->m_collisionFilterInfo))
            continue;
        CdBody childA;
        const CdBody* bodyA = &collidable;
        if (s.shapeKeyA != kInvalidShapeKey) {
            childA.m_shape = collidable.m_shape != nullptr && collidable.m_shape->GetType() == ShapeType::List
                                 ? static_cast<const ListShape*>(collidable.m_shape)->GetChild(s.shapeKeyA)
                                 : collidable.m_shape;
            childA.m_shapeKey = s.shapeKeyA;
            childA.m_motion = collidable.m_motion;
            childA.m_parent = &collidable;
            bodyA = &childA;
        }
        collector.addCdPoint(CdPoint{s.position, s.separatingNormal, bodyA, s.bodyB});
    }
}

} // namespace PhysKit
