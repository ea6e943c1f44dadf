#pragma once
// The world's spawning registry: its spawn request manager and its spawn
// sources. It routes entity arrivals and removals to the request manager.

#include "kestle/containers/smallarray.h"
#include "system/ai/spawnrequestmanager.h"

class Entity;
class SpawnSource;
class World;

class SpawningRegistry {
public:
    explicit SpawningRegistry(World* world) : m_requestManager(world) {}
    SpawningRegistry(const SpawningRegistry&) = delete;
    SpawningRegistry& operator=(const SpawningRegistry&) = delete;

    SpawnRequestManager* GetRequestManager() { return &m_requestManager; }

    // Sources are asked in the order they were added; not owned.
    bool AddSource(SpawnSource* source);
    bool RemoveSource(SpawnSource* source) { return m_sources.RemoveValue(source); }
    const SmallArray<SpawnSource*>& GetSources() const { return m_sources; }

    // An entity was spawned by, or handed over to, the source.
    void OnEntitySpawned(Entity* entity, SpawnSource* source) { m_requestManager.OnEntityAvailable(entity, source); }
    void OnEntityHandedOver(Entity* entity, SpawnSource* source) {
        m_requestManager.OnEntityAvailable(entity, source);
    }
    // The entity goes away: its granted requests are released.
    void OnEntityRemoved(Entity* entity) { m_requestManager.ReleaseAllFor(entity); }

private:
    SpawnRequestManager m_requestManager;
    SmallArray<SpawnSource*> m_sources;
};
