#pragma once
// A world: the components that serve the whole world (such as its navigation
// manager), its spawn settings, its spawning registry, and the physics record that
// queries and physics components of its entities use.

#include "engine/object/managedobject.h"
#include "engine/world/spawningregistry.h"
#include "engine/world/spawnsettings.h"
#include "kestle/containers/smallarray.h"

class ClassDescriptor;
class Component;
class PhysicWorld;

class World : public ManagedObject {
    KV_REFLECTED_CLASS(World)

public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // World components are not owned here.
    bool AddComponent(Component* component);
    bool RemoveComponent(Component* component) { return m_components.RemoveValue(component); }
    // The first component of the class or of a derived class, else null.
    Component* GetComponent(const ClassDescriptor* descriptor) const;

    SpawnSettingsRegistry& GetSpawnSettings() { return m_spawnSettings; }
    const SpawnSettingsRegistry& GetSpawnSettings() const { return m_spawnSettings; }
    SpawningRegistry* GetSpawningRegistry() { return &m_spawning; }

    // Null when the world has no physics; not owned.
    PhysicWorld* GetPhysicWorld() const { return m_physicWorld; }
    void SetPhysicWorld(PhysicWorld* physicWorld) { m_physicWorld = physicWorld; }

private:
    SmallArray<Component*> m_components;
    SpawnSettingsRegistry m_spawnSettings;
    SpawningRegistry m_spawning;
    PhysicWorld* m_physicWorld = nullptr;
};
