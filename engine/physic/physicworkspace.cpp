#include "engine/physic/physicworkspace.h"

#include "engine/physic/hitlistpointcollector.h"
#include "platform/physkit/world.h"

bool PhysicWorkspace::GetClosestPoints(const PhysKit::Collidable& collidable, HitListPointCollector& collector) {
    const PhysKit::Vector4& p = collidable.m_motion->rows[3];
    const bool inside = p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y &&
                        p.z >= m_min.z && p.z <= m_max.z;
    if (!inside)
        return m_next != nullptr && m_next->GetClosestPoints(collidable, collector);
    if (m_bodies != nullptr) {
        m_section.Enter();
        m_bodies->getClosestPoints(collidable, *m_bodies->getCollisionInput(), collector);
        m_section.Leave();
    }
    return true;
}
