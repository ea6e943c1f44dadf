#pragma once
// A world: the components that serve the whole world (such as its navigation
// manager), its spawn settings, its spawning registry, the physics record that
// queries and physics components of its entities use, and what updates it every
// frame: the entity manager's update lists, its clock, the update-delegate set and
// the update pipeline the engine loop chains stage by stage.

#include "engine/object/managedobject.h"
#include "engine/world/cullingparameters.h"
#include "engine/world/entitymanager.h"
#include "engine/world/entityset.h"
#include "engine/world/floorheightdata.h"
#include "engine/world/spawningregistry.h"
#include "engine/world/spawnsettings.h"
#include "engine/world/worldrecordregistry.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/clock.h"

#include <atomic>
#include <cstdint>

class ClassDescriptor;
class Component;
class Entity;
class FXManager;
class PhysicWorld;
class WorldAmbiance;
class WorldUpdateTasks;

namespace Ai {
class AIWorldUpdate;
}
namespace Graphic {
class GraphicWorld;
}
namespace System {
class Delegate;
class Task;
class TaskThread;
} // namespace System

class World : public ManagedObject {
    KV_REFLECTED_CLASS(World)

public:
    enum State : int32_t { kConstructed = 0, kStarted = 1, kStopped = 2, kUnloaded = 3 };

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // World components are not owned here.
    bool AddComponent(Component* component);
    // Clears the cached managers, which are looked up again on the next request.
    bool RemoveComponent(Component* component);
    // The first component of the class or of a derived class, else null.
    Component* GetComponent(const ClassDescriptor* descriptor) const;

    SpawnSettingsRegistry& GetSpawnSettings() { return m_spawnSettings; }
    const SpawnSettingsRegistry& GetSpawnSettings() const { return m_spawnSettings; }
    SpawningRegistry* GetSpawningRegistry() { return &m_spawning; }

    // Null when the world has no physics; not owned.
    PhysicWorld* GetPhysicWorld() const { return m_physicWorld; }
    void SetPhysicWorld(PhysicWorld* physicWorld) { m_physicWorld = physicWorld; }

    // The first world component of the class or of a class derived from it, else null.
    Component* FindManagerByClass(const ClassDescriptor* descriptor) const;
    // Looked up by class name on first use and cached; a null answer is looked up again.
    Component* GetFightManager();
    Component* GetConflictLoopManager();
    Component* GetOspravisManager();

    WorldRecordRegistry& GetRecordRegistry() { return m_records; }
    FloorHeightData& GetFloorHeights() { return m_floorHeights; }

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    // Called when the engine starts and stops the world.
    void Start();
    void Stop();
    // The frame hooks the engine loop's frame start calls on every world, in order.
    void PreUpdate();
    void Update();
    void PostUpdate();
    void UpdateRegions();
    void LateUpdate();
    // Entity membership goes through the engine command queue (the start of the next
    // engine frame). False when there is no queue or its ring was full.
    bool AddEntity(Entity* entity);
    bool RemoveEntity(Entity* entity);

    // --- Engine context and world restart ---
    // Each is virtual so that the engine's own tests can watch the order of calls.
    // Told when the engine context lists the world.
    virtual void OnAddedToEngine() { ++m_engineAdds; }
    // Asked when the engine context removes the world; it is unloaded four frames later.
    virtual void Unload() { Stop(); }
    // After its data was loaded.
    virtual void Initialize() { Start(); }
    // The world restart: suspend entities and world components; reset the world (graphic
    // world, world components, entities); reset its entities; restart it.
    virtual void SuspendForRestart() {}
    virtual void ResetForRestart() {}
    virtual void ResetEntitiesForRestart() {}
    virtual void RestartForRestart() {}
    // After an engine stop that came from the world restart.
    virtual void ResumeComponents() {}
    // The entity manager's per-frame clean-up at the frame start.
    virtual void CleanupEntities() {}
    uint32_t GetEngineAddCount() const { return m_engineAdds; }
    // A paused world (count above 0) runs its paused effects update instead of its
    // action group.
    int32_t GetPauseCount() const { return m_clock.GetHoldLevel(); }
    // The load group and argument it was loaded with, and its start-up transition portal.
    void SetLoadGroup(int32_t group, int32_t argument) {
        m_loadGroup = group;
        m_loadArgument = argument;
    }
    int32_t GetLoadGroup() const { return m_loadGroup; }
    int32_t GetLoadArgument() const { return m_loadArgument; }
    void SetStartupPortal(ManagedObject* portal) { m_startupPortal = portal; }
    ManagedObject* GetStartupPortal() const { return m_startupPortal; }
    // The data layer the world streams through; null while it has none.
    void SetDataLayer(ManagedObject* layer) { m_dataLayer = layer; }
    bool HasLiveDataLayer() const { return m_dataLayer != nullptr; }

    // --- Update pipeline ---
    // The calling thread's current world becomes this one, or none.
    void EnterThreadContext();
    void LeaveThreadContext();
    // True while the clock's pause (hold) count is zero or below.
    bool IsNotPaused();
    // Each stage: the group's exit loses its dependents, its entry follows task; the
    // exit is returned for the next call.
    System::Task* ChainUpdateWorldComponent(System::Task* task);
    System::Task* ChainUpdatePreAI(System::Task* task);
    System::Task* ChainUpdateCullFlags(System::Task* task);
    System::Task* ChainUpdateAI(System::Task* task);
    System::Task* ChainAfterUpdate(System::Task* task);
    System::Task* ChainUpdateAction(System::Task* task);
    System::Task* ChainUpdateSkeleton(System::Task* task);
    System::Task* ChainAfterPhysic(System::Task* task);
    System::Task* ChainUpdateAfterSkeleton(System::Task* task);
    System::Task* ChainPausedFXUpdate(System::Task* task);
    System::Task* GetSkeletonPostUpdate4Task();
    WorldUpdateTasks* GetUpdateTasks() const { return m_updateTasks; }

    // --- World steps ---
    // Calls every delegate of the update-delegate set in order; null entries skipped.
    void UpdateWorldComponents();
    // Appends unless already present; false then.
    bool AddToSet(System::Delegate* delegate);
    bool RemoveFromSet(System::Delegate* delegate);
    // Fills the culling block and points the culling list task at the entity array.
    void PrepareCullingFlags();
    // Clamped to 0.1 .. 2.0; within 0.0005 of 1 the clock's scaling is turned off.
    void SetTimeScale(float scale);

    EntityManager& GetEntityManager() { return m_entityManager; }
    System::Clock& GetClock() { return m_clock; }
    EntitySet& GetAIInteractionSet() { return m_aiInteractionSet; }
    EntitySet& GetSkeletonInteractionSet() { return m_skeletonInteractionSet; }
    CullingParameters* GetCullingParameters() { return &m_culling; }
    const zefVector4* GetFrustumPlanes() const { return m_frustumPlanes; }
    FXManager* GetFXManager() const { return m_fxManager; }
    Ai::AIWorldUpdate* GetAIWorldUpdate() const { return m_aiUpdate; }
    // Null when the world has no graphic side; one reference is held while set.
    Graphic::GraphicWorld* GetGraphicWorld() const { return m_graphicWorld; }
    void SetGraphicWorld(Graphic::GraphicWorld* graphicWorld);

    // The entities in the world (entity add and remove maintain it).
    bool AddToEntityArray(Entity* entity);
    bool RemoveFromEntityArray(Entity* entity);
    uint32_t GetEntityCount() const { return m_entities.GetSize(); }
    SmallArray<Entity*>& GetEntities() { return m_entities; }

    float GetNearCullingDistance() const { return m_cullingDistances[0]; }
    float GetFarCullingDistance() const { return m_cullingDistances[1]; }
    void SetCullingDistances(float nearDistance, float farDistance) {
        m_cullingDistances[0] = nearDistance;
        m_cullingDistances[1] = farDistance;
    }
    // The ambiance the world graphic data refers to (not owned); null when none.
    WorldAmbiance* GetAmbiance() const { return m_ambiance; }
    void SetAmbiance(WorldAmbiance* ambiance) { m_ambiance = ambiance; }
    void SetSizeCulling(uint8_t on) { m_sizeCulling = on; }
    void SetLayerMask(uint8_t mask) { m_layerMask = mask; }

private:
    SmallArray<Component*> m_components;
    SpawnSettingsRegistry m_spawnSettings;
    SpawningRegistry m_spawning;
    PhysicWorld* m_physicWorld = nullptr;
    int32_t m_state = kConstructed;
    EntityManager m_entityManager;
    System::Clock m_clock;
    SmallArray<System::Delegate*> m_updateSet;
    SmallArray<Entity*> m_entities;
    EntitySet m_aiInteractionSet;
    EntitySet m_skeletonInteractionSet;
    CullingParameters m_culling;
    zefVector4 m_frustumPlanes[6];
    float m_cullingDistances[2] = {0.0f, 1000.0f};
    uint8_t m_sizeCulling = 0;
    uint8_t m_layerMask = 255;
    Graphic::GraphicWorld* m_graphicWorld = nullptr;
    WorldAmbiance* m_ambiance = nullptr;
    Ai::AIWorldUpdate* m_aiUpdate = nullptr;
    FXManager* m_fxManager = nullptr;
    WorldUpdateTasks* m_updateTasks = nullptr;
    WorldRecordRegistry m_records;
    FloorHeightData m_floorHeights;
    std::atomic<Component*> m_cachedManagers[3] = {};
    uint32_t m_engineAdds = 0;
    int32_t m_loadGroup = 0;
    int32_t m_loadArgument = 0;
    ManagedObject* m_startupPortal = nullptr;
    ManagedObject* m_dataLayer = nullptr;
};
