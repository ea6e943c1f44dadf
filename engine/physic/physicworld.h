#pragma once
// A world's physics record: its kit world (first member: callers that hold only the
// record reach the kit world through it), the pool of system group numbers for
// queries and the world lock (queries read, changes to the kit world write).

#include "engine/physic/systemgrouppool.h"
#include "kestle/thread/readwritelock.h"

namespace PhysKit {
class World;
}

class PhysicWorld {
public:
    // The kit world is not owned.
    explicit PhysicWorld(PhysKit::World* kitWorld) : m_kitWorld(kitWorld) {}
    PhysicWorld(const PhysicWorld&) = delete;
    PhysicWorld& operator=(const PhysicWorld&) = delete;

    PhysKit::World* GetKitWorld() const { return m_kitWorld; }
    SystemGroupPool* GetSystemGroupPool() { return &m_systemGroups; }
    Kestle::ReadWriteLock* GetLock() { return &m_lock; }

private:
    PhysKit::World* m_kitWorld;
    SystemGroupPool m_systemGroups;
    Kestle::ReadWriteLock m_lock;
};
