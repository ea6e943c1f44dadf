#pragma once
// The tasks that update one world in one frame, wired once into nine conditional
// groups when the world is built. The engine loop chains the groups of all worlds
// each frame, stage by stage; each group skips its body while its world is paused.

#include "engine/task/callbacktask.h"
#include "engine/task/listtask.h"
#include "engine/task/syncnodetask.h"
#include "engine/task/taskgroup.h"

class AIComponent;
class ActionComponent;
class AnimComponent;
class Component;
class Entity;
class LiteRagdollComponent;
class ParticleSystemInstanceData;
class PhysicComponent;
class SkeletonComponent;
class World;
struct CullingParameters;

class WorldUpdateTasks {
public:
    using ComponentListTask = System::ListTask<Component>;
    using AIListTask = System::ListTask<AIComponent>;
    using ActionListTask = System::ListTask<ActionComponent>;
    using AnimationListTask = System::ListTask<AnimComponent>;
    using PhysicListTask = System::ListTask<PhysicComponent>;
    using SkeletonListTask = System::ListTask<SkeletonComponent>;
    using LiteRagdollListTask = System::ListTask<LiteRagdollComponent>;
    using EntityListTask = System::ArgumentListTask<Entity, const CullingParameters*>;
    using ParticleListTask = System::AdjustedListTask<ParticleSystemInstanceData>;

    enum Group : int32_t {
        kUpdateWorldComponent,
        kUpdatePreAI,
        kUpdateCullFlags,
        kUpdateAI,
        kAfterUpdate,
        kUpdateAction,
        kUpdateSkeleton,
        kAfterPhysic,
        kUpdateAfterSkeleton,
        kGroupCount
    };

    // Builds every task and wires the group bodies, which never change afterwards.
    explicit WorldUpdateTasks(World* world);
    ~WorldUpdateTasks();
    WorldUpdateTasks(const WorldUpdateTasks&) = delete;
    WorldUpdateTasks& operator=(const WorldUpdateTasks&) = delete;

    // The group's exit loses its dependents, its entry follows task; returns the exit.
    System::Task* ChainGroup(Group group, System::Task* task);
    // The same for the lone effects update of a paused world.
    System::Task* ChainPausedFXUpdate(System::Task* task);
    System::ConditionalTaskGroup* GetGroup(Group group) { return m_groups[group]; }
    System::Task* GetSkeletonPostUpdate4Task() { return &m_skeletonPostUpdate4; }
    System::Task* GetPausedFXUpdateTask() { return &m_fxUpdatePaused; }

    // The particle shadow bracket runs on this task thread (the first one).
    void SetParticleThread(System::TaskThread* thread);

    // Gathers (callback work).
    void GatherPreAI();
    void GatherAISingleThreaded();
    void GatherAIMultiThreaded();
    void GatherPreAction();
    void ActionGatherComponents();
    void SkeletonGatherComponents();
    void GatherAfterPhysic();
    void GatherSkeletonPostUpdate();
    void GatherAfterUpdate();
    // World steps.
    void PhysicUpdate();
    void SetupParticleShadowTest();
    void EndParticleShadowTest();
    void UpdateEffects();

    World* GetWorld() const { return m_world; }
    EntityListTask* GetCullingTask() { return &m_updateEntitiesCullingFlags; }
    ParticleListTask* GetParticleShadowTask() { return &m_particleShadowTest; }
    // Every task of the pipeline in construction order (dumps and tests).
    uint32_t GetTaskCount() const { return m_taskCount; }
    System::Task* GetTask(uint32_t index) const { return index < m_taskCount ? m_tasks[index] : nullptr; }

private:
    static constexpr uint32_t kTaskRoom = 64;

    void Register(System::Task* task, const char* name, const char* profilingName, bool engineRole, bool hooks);
    void Callback(System::CallbackTask* task, const System::Delegate& work, const char* name, const char* profilingName,
                  bool engineRole, bool hooks);
    void WireGroups();

    World* m_world;
    System::Task* m_tasks[kTaskRoom] = {};
    uint32_t m_taskCount = 0;
    bool m_particleLockHeld = false;

    System::CallbackTask m_updateWorldComponents;
    System::CallbackTask m_updatePreAIGather;
    ComponentListTask m_updatePreAIMultiThreaded;
    ComponentListTask m_updatePreAISingleThreaded;
    System::CallbackTask m_prepareCullingFlags;
    EntityListTask m_updateEntitiesCullingFlags;
    System::CallbackTask m_updateAISetup;
    AIListTask m_updateAISingleThreaded;
    System::CallbackTask m_updateAIGatherForMultiThread;
    AIListTask m_updateAIMultiThreaded;
    AIListTask m_updateAIInteraction;
    System::CallbackTask m_updatePreActionGather;
    System::CallbackTask m_actionGatherComponents;
    ActionListTask m_actionUpdateBeginAnimate;
    ActionListTask m_actionAdjustTime;
    ActionListTask m_actionUpdateDisplacement;
    ActionListTask m_actionUpdateSynchedDisplacement;
    ActionListTask m_actionUpdateEvents;
    System::SyncNodeTask m_afterGatherAndDisplacement;
    PhysicListTask m_updateGatherActionData;
    ActionListTask m_actionUpdateBones;
    ActionListTask m_actionUpdateBonesForRagdoll;
    SkeletonListTask m_skeletonUpdateForRagdoll;
    PhysicListTask m_physicForRagdollAfterAnim;
    PhysicListTask m_beforePhysicUpdate;
    System::CallbackTask m_physicUpdate;
    PhysicListTask m_afterPhysicUpdateSuspended;
    PhysicListTask m_afterPhysicUpdateBodies;
    PhysicListTask m_physicForRagdollAfterPhysics;
    System::SyncNodeTask m_bonesEventSynchNode;
    ActionListTask m_actionPostUpdate;
    ActionListTask m_actionPostUpdateForRagdoll;
    AnimationListTask m_animationUpdate;
    ComponentListTask m_dispatchAnimEvents;
    System::CallbackTask m_skeletonGatherComponents;
    SkeletonListTask m_skeletonUpdate;
    SkeletonListTask m_skeletonUpdateInteraction;
    LiteRagdollListTask m_liteRagdollUpdate;
    PhysicListTask m_physicAfterAnimUpdate;
    System::CallbackTask m_afterPhysicSetup;
    ComponentListTask m_aiAfterPhysicUpdate;
    System::CallbackTask m_afterSkelSetup;
    SkeletonListTask m_skeletonPostUpdate1;
    SkeletonListTask m_skeletonPostUpdate2;
    SkeletonListTask m_skeletonPostUpdate3;
    SkeletonListTask m_skeletonPostUpdate4;
    System::CallbackTask m_particleShadowSetup;
    ParticleListTask m_particleShadowTest;
    System::CallbackTask m_particleShadowTestEnd;
    System::CallbackTask m_fxUpdate;
    System::CallbackTask m_afterUpdateSetup;
    ComponentListTask m_updateAfter;
    ComponentListTask m_updateAfterSingleThreaded;
    System::CallbackTask m_fxUpdatePaused;

    System::ConditionalTaskGroup* m_groups[kGroupCount] = {};
};
