#pragma once
// The world on real geometry: sphere, box, capsule, triangle and list shapes are
// measured by the Bullet collision module. A list's children are reported with their
// index as shape key; a triangle has no thickness.

#include "platform/physkit/world.h"

#include <memory>

namespace PhysKit {

class BulletWorld : public World {
public:
    BulletWorld();
    ~BulletWorld() override;

    void getClosestPoints(const Collidable& collidable, const CollisionInput& input,
                          CdPointCollector& collector) override;

private:
    void OnAdded(WorldObject* object) override;
    void OnRemoved(WorldObject* object) override;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace PhysKit
