#pragma once
// A region of the world with bodies of its own (around a camera, say) that answers
// queries placed inside it without touching the world or its lock. Workspaces form a
// chain: a query outside one region is passed to the next. The workspace guards its
// own bodies with its own lock.

#include "kestle/thread/criticalsection.h"
#include "system/math/vector4.h"

namespace PhysKit {
class Collidable;
class World;
} // namespace PhysKit

class HitListPointCollector;

class PhysicWorkspace {
public:
    PhysicWorkspace() = default;
    virtual ~PhysicWorkspace() = default;
    PhysicWorkspace(const PhysicWorkspace&) = delete;
    PhysicWorkspace& operator=(const PhysicWorkspace&) = delete;

    // The region as a box; a query is inside when its placement's translation is.
    void SetBox(const zefVector4& min, const zefVector4& max) {
        m_min = min;
        m_max = max;
    }
    // The workspace's own bodies (not owned); null: none.
    void SetBodies(PhysKit::World* bodies) { m_bodies = bodies; }
    // Not owned.
    void SetNext(PhysicWorkspace* next) { m_next = next; }

    // True when this workspace or one behind it answered (points fed to the
    // collector); false when the collidable lies outside every region.
    virtual bool GetClosestPoints(const PhysKit::Collidable& collidable, HitListPointCollector& collector);

private:
    Kestle::CriticalSection m_section;
    zefVector4 m_min = zefVector4::Zero();
    zefVector4 m_max = zefVector4::Zero();
    PhysKit::World* m_bodies = nullptr;
    PhysicWorkspace* m_next = nullptr;
};
