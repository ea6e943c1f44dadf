#pragma once
// A world: the place entities live in. It holds the physics record that queries and
// physics components of its entities use.

class PhysicWorld;

class World {
public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Null when the world has no physics; not owned.
    PhysicWorld* GetPhysicWorld() const { return m_physicWorld; }
    void SetPhysicWorld(PhysicWorld* physicWorld) { m_physicWorld = physicWorld; }

private:
    PhysicWorld* m_physicWorld = nullptr;
};
