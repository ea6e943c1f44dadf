#pragma once
// A kit world: the objects placed in it and the closest-points query over them. Two
// back ends share this interface: BulletWorld does real geometry, ScriptedWorld hands
// out a fixed list of points so that tests decide which points come and in which order.
// Which points a query reports and in which order is this layer's own choice; it makes
// no claim to match any other physics kit point for point.
//
// Queries may run on several threads at once; adding and removing objects must not
// overlap a query (callers guard the world with their own lock: queries read, changes
// write).

#include "platform/physkit/cdpointcollector.h"
#include "platform/physkit/collidable.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace PhysKit {

class WorldObject;

struct CollisionInput {
    // Separated points are reported up to this distance.
    float m_tolerance = 0.1f;
};

class World {
public:
    World() = default;
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The object is not owned and must stay alive until removed. False when it is
    // already in a world.
    bool AddEntity(WorldObject* object);
    // False when the object is not in this world.
    bool RemoveEntity(WorldObject* object);
    const std::vector<WorldObject*>& GetEntities() const { return m_objects; }

    const CollisionInput* getCollisionInput() const { return &m_collisionInput; }
    CollisionInput* getCollisionInputRw() { return &m_collisionInput; }

    // Reports the points between the collidable and the world's objects to the
    // collector, object by object in the order they were added.
    virtual void getClosestPoints(const Collidable& collidable, const CollisionInput& input,
                                  CdPointCollector& collector) = 0;

    uint32_t GetQueryCount() const { return m_queryCount.load(std::memory_order_relaxed); }

    // Filter words: bits 0-5 the layer, bits 16-31 the system group. Two bodies of the
    // same non-zero system group never collide.
    static bool FiltersCollide(uint32_t a, uint32_t b);

protected:
    virtual void OnAdded(WorldObject*) {}
    virtual void OnRemoved(WorldObject*) {}

    std::vector<WorldObject*> m_objects;
    CollisionInput m_collisionInput;
    std::atomic<uint32_t> m_queryCount{0};
};

} // namespace PhysKit
