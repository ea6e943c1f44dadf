#include "engine/world/worldupdatetasks.h"

#include "ai/aicomponent.h"
#include "ai/aiworldupdate.h"
#include "anim/actioncomponent.h"
#include "anim/animcomponent.h"
#include "anim/skeletoncomponent.h"
#include "engine/physic/literagdollcomponent.h"
#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/entity.h"
#include "engine/world/entitymanager.h"
#include "engine/world/world.h"
#include "graphic/commandmanager.h"
#include "graphic/fxmanager.h"
#include "graphic/graphicworld.h"
#include "graphic/particlesysteminstancedata.h"
#include "kestle/thread/assert.h"

using System::Delegate;
using System::Task;

namespace {

// Update lists by index (which components fill them is the components' business).
enum WorldUpdateList : int32_t {
    kListPreAIMultiThreaded = 0,
    kListPreAISingleThreaded = 1,
    kListAISingleThreaded = 2,
    kListAIMultiThreaded = 3,
    kListAIInteraction = 4,
    kListAIAfterPhysics = 5,
    kListSkeletonUpdate = 6,
    kListSkeletonPostUpdate1 = 7,
    kListActionBeginAnimate = 11,
    kListActionBones = 12,
    kListActionDisplacement = 13,
    kListActionSynchedDisplacement = 14,
    kListAnimation = 15,
    kListDispatchAnimEvents = 16,
    kListBeforePhysic = 17,
    kListPhysicBodies = 19,
    kListRagdoll = 20,
    kListLiteRagdoll = 21,
    kListSuspended = 24,
    kListUpdateAfter = 25,
    kListUpdateAfterSingleThreaded = 26,
    kListActionBonesForRagdoll = 27,
    kListSkeletonForRagdoll = 28,
};

constexpr const char* kBranchNames[WorldUpdateTasks::kGroupCount] = {
    "UpdateWorldComponentAndWorldIsPausedBranch", "UpdatePreAIWorldIsPausedBranch",
    "UpdateCullFlagsWorldIsPausedBranch",         "UpdateAIWorldIsPausedBranch",
    "AfterUpdateWorldIsPausedBranch",             "UpdateActionWorldIsPausedBranch",
    "UpdateSkeletonWorldIsPausedBranch",          "AfterPhysicWorldIsPausedBranch",
    "UpdateAfterSkeletonWorldIsPausedBranch",
};
constexpr const char* kExitNames[WorldUpdateTasks::kGroupCount] = {
    "UpdateWorldComponentEndNode", "UpdatePreAIEndNode",  "UpdateCullFlagsEndNode",
    "UpdateAIEndNode",             "AfterUpdateEndNode",  "UpdateActionEndNode",
    "UpdateSkeletonEndNode",       "AfterPhysicEndNode",  "UpdateAfterSkeletonEndNode",
};

template <typename T>
void SetListCall(System::ListTask<T>* task, void (T::*call)(), uint32_t maxWorkers, int32_t batch) {
    task->SetCall(call);
    task->SetMaxWorkers(maxWorkers);
    task->SetBatchSize(batch);
}

} // namespace

WorldUpdateTasks::WorldUpdateTasks(World* world)
    : m_world(world), m_updateWorldComponents(nullptr), m_updatePreAIGather(nullptr), m_prepareCullingFlags(nullptr),
      m_updateAISetup(nullptr), m_updateAIGatherForMultiThread(nullptr), m_updatePreActionGather(nullptr),
      m_actionGatherComponents(nullptr), m_physicUpdate(nullptr), m_skeletonGatherComponents(nullptr),
      m_afterPhysicSetup(nullptr), m_afterSkelSetup(nullptr), m_particleShadowSetup(nullptr),
      m_particleShadowTestEnd(nullptr), m_fxUpdate(nullptr), m_afterUpdateSetup(nullptr), m_fxUpdatePaused(nullptr) {
    for (int32_t g = 0; g < kGroupCount; ++g) {
        m_groups[g] = new System::ConditionalTaskGroup(kBranchNames[g]);
        m_groups[g]->Exit()->SetName(kExitNames[g]);
        m_groups[g]->SetCondition(Delegate::MemberCondition<World, &World::IsNotPaused>(world));
    }

    Callback(&m_updateWorldComponents, Delegate::Member<World, &World::UpdateWorldComponents>(world),
             "UpdateWorldComponents", "Engine::UpdateWorldComponents", true, true);
    Callback(&m_updatePreAIGather, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherPreAI>(this), "UpdatePreAIGather", "Ai::UpdatePreAIGather", false,
             false);
    Register(&m_updatePreAIMultiThreaded, "UpdatePreAIMultiThreaded", "Ai::UpdatePreAI", true, true);
    SetListCall(&m_updatePreAIMultiThreaded, &Component::UpdatePreAI, 1, 200);
    Register(&m_updatePreAISingleThreaded, "UpdatePreAISingleThreaded", "Ai::UpdatePreAISingleThreaded", true, true);
    SetListCall(&m_updatePreAISingleThreaded, &Component::UpdatePreAISingleThreaded, 1, 200);
    Callback(&m_prepareCullingFlags, Delegate::Member<World, &World::PrepareCullingFlags>(world),
             "PrepareUpdateEntitiesCullingFlags", "Graphic::UpdateEntitiesCullingFlags", true, true);
    Register(&m_updateEntitiesCullingFlags, "UpdateEntitiesCullingFlags", "Graphic::UpdateEntitiesCullingFlags", true,
             true);
    m_updateEntitiesCullingFlags.SetCall(&Entity::UpdateCullingFlags, world->GetCullingParameters());
    Callback(&m_updateAISetup, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherAISingleThreaded>(this), "UpdateAISetup", "Ai::UpdateAISetup", true,
             false);
    Register(&m_updateAISingleThreaded, "UpdateAISingleThreaded", "Ai::UpdateAISingleThreaded", true, true);
    SetListCall(&m_updateAISingleThreaded, &AIComponent::UpdateAISingleThreaded, 1, 200);
    m_updateAISingleThreaded.SetQueueClass(0);
    Callback(&m_updateAIGatherForMultiThread, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherAIMultiThreaded>(this), "UpdateAIGatherForMultiThread",
             "Ai::UpdateAIGatherForMultiThread", true, false);
    Register(&m_updateAIMultiThreaded, "UpdateAIMultiThreaded", "Ai::UpdateAIMultiThreaded", true, true);
    SetListCall(&m_updateAIMultiThreaded, &AIComponent::UpdateAIMultiThreaded, 8, 4);
    Register(&m_updateAIInteraction, "UpdateAIInteractionMT", "Ai::UpdateAIInteractionMultiThreaded", true, true);
    SetListCall(&m_updateAIInteraction, &AIComponent::UpdateAIInteraction, 1, 200);
    Callback(&m_updatePreActionGather, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherPreAction>(this), "UpdatePreActionGather",
             "Ai::UpdatePreActionGather", true, true);
    Callback(&m_actionGatherComponents, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::ActionGatherComponents>(this), "ActionGatherComponents",
             "Ai::ActionGatherComponents", true, false);
    Register(&m_actionUpdateBeginAnimate, "ActionUpdateBeginAnimate", "Anim::UpdateBeginAnimate", true, true);
    SetListCall(&m_actionUpdateBeginAnimate, &ActionComponent::UpdateBeginAnimate, 8, 1);
    Register(&m_actionAdjustTime, "ActionAdjustTime", "Ai::ActionAdjustTime", true, true);
    SetListCall(&m_actionAdjustTime, &ActionComponent::AdjustTime, 8, 1);
    Register(&m_actionUpdateDisplacement, "ActionUpdateDisplacement", "Anim::UpdateDisplacement", true, true);
    SetListCall(&m_actionUpdateDisplacement, &ActionComponent::UpdateDisplacement, 8, 4);
    Register(&m_actionUpdateSynchedDisplacement, "ActionUpdateSynchedDisplacement", "Anim::UpdateSynchedDisplacement",
             true, true);
    SetListCall(&m_actionUpdateSynchedDisplacement, &ActionComponent::UpdateSynchedDisplacement, 8, 1);
    Register(&m_actionUpdateEvents, "ActionUpdateEvents", "Anim::ActionUpdateEvents", true, true);
    SetListCall(&m_actionUpdateEvents, &ActionComponent::UpdateEvents, 8, 1);
    Register(&m_afterGatherAndDisplacement, "AfterGatherAndDisplacement", "Anim::AfterGatherAndDisplacement", false,
             false);
    Register(&m_updateGatherActionData, "UpdateGatherActionData", "Physic::UpdateGatherActionData", true, true);
    SetListCall(&m_updateGatherActionData, &PhysicComponent::UpdateGatherActionData, 8, 1);
    Register(&m_actionUpdateBones, "ActionUpdateBones", "Anim::UpdateActionBones", true, true);
    SetListCall(&m_actionUpdateBones, &ActionComponent::UpdateBones, 8, 1);
    Register(&m_actionUpdateBonesForRagdoll, "ActionUpdateBonesForRagdoll", "Anim::UpdateActionBonesForRagdoll", true,
             true);
    SetListCall(&m_actionUpdateBonesForRagdoll, &ActionComponent::UpdateBones, 8, 1);
    Register(&m_skeletonUpdateForRagdoll, "SkeletonUpdateForRagdoll", "Anim::SkeletonUpdateForRagdoll", true, true);
    SetListCall(&m_skeletonUpdateForRagdoll, &SkeletonComponent::UpdateFull, 8, 1);
    Register(&m_physicForRagdollAfterAnim, "PhysicForRagdollUpdate", "Physic::UpdateAfterAnimUpdate", true, true);
    SetListCall(&m_physicForRagdollAfterAnim, &PhysicComponent::AfterAnimation, 8, 1);
    Register(&m_beforePhysicUpdate, "BeforePhysicUpdate", "Physic::BeforeSimulation", true, true);
    SetListCall(&m_beforePhysicUpdate, &PhysicComponent::BeforeSimulation, 8, 1);
    Callback(&m_physicUpdate, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::PhysicUpdate>(this), "PhysicUpdate", "Physic::PhysicUpdate", true, true);
    Register(&m_afterPhysicUpdateSuspended, "AfterPhysicUpdate", "Physic::AfterSimulation", true, true);
    SetListCall(&m_afterPhysicUpdateSuspended, &PhysicComponent::AfterSimulation, 8, 1);
    Register(&m_afterPhysicUpdateBodies, "AfterPhysicUpdate", "Physic::AfterSimulation", true, true);
    SetListCall(&m_afterPhysicUpdateBodies, &PhysicComponent::AfterSimulation, 8, 1);
    Register(&m_physicForRagdollAfterPhysics, "PhysicForRagdollUpdate", "Physic::UpdateAfterPhysicsRagdoll", true,
             true);
    SetListCall(&m_physicForRagdollAfterPhysics, &PhysicComponent::AfterSimulation, 8, 1);
    Register(&m_bonesEventSynchNode, "BonesEventSynchNode", "Anim::BonesEventSynchNode", false, false);
    Register(&m_actionPostUpdate, "ActionPostUpdate", "Anim::ActionPostUpdate", true, true);
    SetListCall(&m_actionPostUpdate, &ActionComponent::PostUpdate, 8, 1);
    Register(&m_actionPostUpdateForRagdoll, "ActionPostUpdateForRagdoll", "Anim::ActionPostUpdateForRagdoll", true,
             true);
    SetListCall(&m_actionPostUpdateForRagdoll, &ActionComponent::PostUpdate, 8, 1);
    Register(&m_animationUpdate, "AnimationUpdate", "Anim::UpdateAnimation", true, true);
    SetListCall(&m_animationUpdate, &AnimComponent::UpdateAnimation, 8, 1);
    Register(&m_dispatchAnimEvents, "DispatchAnimEvents", "Anim::DispatchAnimEvents", true, true);
    SetListCall(&m_dispatchAnimEvents, &Component::DispatchAnimEvents, 8, 1);
    m_dispatchAnimEvents.SetQueueClass(2);
    Callback(&m_skeletonGatherComponents, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::SkeletonGatherComponents>(this), "SkeletonGatherComponents",
             "Anim::SkeletonGatherComponents", true, false);
    Register(&m_skeletonUpdate, "SkeletonUpdate", "Anim::SkeletonUpdate", true, true);
    SetListCall(&m_skeletonUpdate, &SkeletonComponent::UpdateFull, 8, 1);
    Register(&m_skeletonUpdateInteraction, "SkeletonUpdateInteraction", "Anim::SkeletonUpdate", true, true);
    SetListCall(&m_skeletonUpdateInteraction, &SkeletonComponent::UpdateInteraction, 1, 200);
    Register(&m_liteRagdollUpdate, "LiteRagdollUpdate", "LiteRagdollComponent::Update", true, true);
    SetListCall(&m_liteRagdollUpdate, &LiteRagdollComponent::Update, 8, 1);
    Register(&m_physicAfterAnimUpdate, "PhysicAfterAnimUpdate", "Physic::AfterAnimation", true, true);
    SetListCall(&m_physicAfterAnimUpdate, &PhysicComponent::AfterAnimation, 8, 1);
    Callback(&m_afterPhysicSetup, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherAfterPhysic>(this), "AfterPhysicSetup", "Ai::AfterPhysicSetup", true,
             false);
    Register(&m_aiAfterPhysicUpdate, "AfterPhysicUpdate", "Ai::UpdateAfterPhysics", true, true);
    SetListCall(&m_aiAfterPhysicUpdate, &Component::UpdateAfterPhysics, 8, 1);
    Callback(&m_afterSkelSetup, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherSkeletonPostUpdate>(this), "AfterSkelSetup", "Ai::AfterSkelSetup",
             true, false);
    Register(&m_skeletonPostUpdate1, "SkeletonPostUpdate1", "Anim::SkeletonPostUpdate", true, true);
    SetListCall(&m_skeletonPostUpdate1, &SkeletonComponent::PostUpdate1, 8, 1);
    Register(&m_skeletonPostUpdate2, "SkeletonPostUpdate2", "Anim::SkeletonPostUpdate", true, true);
    SetListCall(&m_skeletonPostUpdate2, &SkeletonComponent::PostUpdate2, 8, 1);
    Register(&m_skeletonPostUpdate3, "SkeletonPostUpdate3", "Anim::SkeletonPostUpdate", true, true);
    SetListCall(&m_skeletonPostUpdate3, &SkeletonComponent::PostUpdate3, 8, 1);
    Register(&m_skeletonPostUpdate4, "SkeletonPostUpdate4", "Anim::SkeletonPostUpdate", true, true);
    SetListCall(&m_skeletonPostUpdate4, &SkeletonComponent::PostUpdate4, 8, 1);
    Callback(&m_particleShadowSetup, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::SetupParticleShadowTest>(this), "ParticleSystemShadowSetup",
             "Engine::ParticleSystemShadowSetup", false, false);
    Register(&m_particleShadowTest, "ParticleSystemShadowTest", "ParticleSystemInstanceData::DoShadowTest", false, false);
    m_particleShadowTest.SetCall(&ParticleSystemInstanceData::DoShadowTest, 0);
    Callback(&m_particleShadowTestEnd, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::EndParticleShadowTest>(this), "ParticleSystemShadowTestEnd",
             "Engine::ParticleSystemShadowTestEnd", false, false);
    Callback(&m_fxUpdate, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::UpdateEffects>(this), "FXUpdate", "Graphic::FXUpdate", true, true);
    Callback(&m_afterUpdateSetup, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::GatherAfterUpdate>(this), "AfterUpdateSetup", "Ai::AfterUpdateSetup", true,
             false);
    Register(&m_updateAfter, "UpdateAfter", "Engine::UpdateAfter", true, true);
    SetListCall(&m_updateAfter, &Component::UpdateAfter, 8, 1);
    Register(&m_updateAfterSingleThreaded, "UpdateAfterSingleThreaded", "Engine::UpdateAfter", true, true);
    SetListCall(&m_updateAfterSingleThreaded, &Component::UpdateAfter, 1, 200);
    Callback(&m_fxUpdatePaused, Delegate::Member<WorldUpdateTasks, &WorldUpdateTasks::UpdateEffects>(this), "FXUpdate(PausedWorld)", "Graphic::FXUpdate", true,
             true);

    WireGroups();
}

WorldUpdateTasks::~WorldUpdateTasks() {
    // The tasks are members and go after this body, in reverse order; the groups
    // (entries and exits) go first, leaving the lists that hold them.
    for (int32_t g = kGroupCount; g-- > 0;) {
        delete m_groups[g];
        m_groups[g] = nullptr;
    }
}

void WorldUpdateTasks::Register(Task* task, const char* name, const char* profilingName, bool engineRole, bool hooks) {
    task->SetName(name);
    task->SetProfilingName(profilingName);
    if (engineRole)
        task->SetThreadRole(0);
    if (hooks) {
        task->SetBeforeCallback(Delegate::Member<World, &World::EnterThreadContext>(m_world));
        task->SetAfterCallback(Delegate::Member<World, &World::LeaveThreadContext>(m_world));
    }
    KESTLE_ASSERT(m_taskCount < kTaskRoom, "world pipeline task room");
    if (m_taskCount < kTaskRoom)
        m_tasks[m_taskCount++] = task;
}

void WorldUpdateTasks::Callback(System::CallbackTask* task, const Delegate& work, const char* name,
                                const char* profilingName, bool engineRole, bool hooks) {
    Register(task, name, profilingName, engineRole, hooks);
    task->SetCallback(work);
}

void WorldUpdateTasks::WireGroups() {
    auto entry = [this](Group g) { return m_groups[g]->Entry(); };
    auto exit = [this](Group g) { return m_groups[g]->Exit(); };

    // UpdateWorldComponent and UpdateCullFlags.
    entry(kUpdateWorldComponent)->AddSuccessor(&m_updateWorldComponents)->AddSuccessor(exit(kUpdateWorldComponent));
    entry(kUpdateCullFlags)
        ->AddSuccessor(&m_prepareCullingFlags)
        ->AddSuccessor(&m_updateEntitiesCullingFlags)
        ->AddSuccessor(exit(kUpdateCullFlags));

    // UpdateAction: the animation and physics step.
    entry(kUpdateAction)->AddSuccessor(&m_updatePreActionGather);
    m_updatePreActionGather.AddSuccessor(&m_actionGatherComponents);
    m_updatePreActionGather.AddSuccessor(&m_actionUpdateBeginAnimate);
    m_actionUpdateBeginAnimate.AddSuccessor(&m_actionAdjustTime);
    m_actionAdjustTime.AddSuccessor(&m_actionUpdateDisplacement);
    m_actionAdjustTime.AddSuccessor(&m_actionUpdateEvents);
    m_actionGatherComponents.AddSuccessor(&m_actionUpdateSynchedDisplacement);
    m_actionUpdateDisplacement.AddSuccessor(&m_actionUpdateSynchedDisplacement);
    m_actionUpdateSynchedDisplacement.AddSuccessor(&m_afterGatherAndDisplacement);
    m_afterGatherAndDisplacement.AddSuccessor(&m_updateGatherActionData);
    m_updateGatherActionData.AddSuccessor(&m_actionUpdateBones);
    m_updateGatherActionData.AddSuccessor(&m_actionUpdateBonesForRagdoll);
    m_updateGatherActionData.AddSuccessor(&m_beforePhysicUpdate);
    m_actionUpdateBonesForRagdoll.AddSuccessor(&m_skeletonUpdateForRagdoll)
        ->AddSuccessor(&m_physicForRagdollAfterAnim)
        ->AddSuccessor(&m_beforePhysicUpdate);
    m_beforePhysicUpdate.AddSuccessor(&m_physicUpdate)
        ->AddSuccessor(&m_afterPhysicUpdateSuspended)
        ->AddSuccessor(&m_afterPhysicUpdateBodies)
        ->AddSuccessor(&m_physicForRagdollAfterPhysics);
    m_actionUpdateEvents.AddSuccessor(&m_bonesEventSynchNode);
    m_actionUpdateBones.AddSuccessor(&m_bonesEventSynchNode);
    m_physicForRagdollAfterPhysics.AddSuccessor(&m_bonesEventSynchNode);
    m_bonesEventSynchNode.AddSuccessor(&m_actionPostUpdateForRagdoll);
    m_bonesEventSynchNode.AddSuccessor(&m_actionPostUpdate);
    m_actionGatherComponents.AddSuccessor(&m_animationUpdate);
    m_actionPostUpdateForRagdoll.AddSuccessor(&m_animationUpdate);
    m_actionPostUpdate.AddSuccessor(&m_animationUpdate);
    m_animationUpdate.AddSuccessor(&m_dispatchAnimEvents)->AddSuccessor(exit(kUpdateAction));

    // UpdateSkeleton.
    entry(kUpdateSkeleton)->AddSuccessor(&m_skeletonGatherComponents);
    m_skeletonGatherComponents.AddSuccessor(&m_skeletonUpdate);
    m_skeletonGatherComponents.AddSuccessor(&m_skeletonUpdateInteraction);
    m_skeletonUpdate.AddSuccessor(&m_liteRagdollUpdate);
    m_skeletonUpdateInteraction.AddSuccessor(&m_liteRagdollUpdate);
    m_liteRagdollUpdate.AddSuccessor(&m_physicAfterAnimUpdate)->AddSuccessor(exit(kUpdateSkeleton));

    // AfterPhysic.
    entry(kAfterPhysic)
        ->AddSuccessor(&m_afterPhysicSetup)
        ->AddSuccessor(&m_aiAfterPhysicUpdate)
        ->AddSuccessor(exit(kAfterPhysic));

    // UpdateAfterSkeleton.
    entry(kUpdateAfterSkeleton)
        ->AddSuccessor(&m_afterSkelSetup)
        ->AddSuccessor(&m_skeletonPostUpdate1)
        ->AddSuccessor(&m_skeletonPostUpdate2)
        ->AddSuccessor(&m_skeletonPostUpdate3)
        ->AddSuccessor(&m_skeletonPostUpdate4);
    m_skeletonPostUpdate4.AddSuccessor(&m_fxUpdate);
    m_skeletonPostUpdate4.AddSuccessor(&m_particleShadowSetup);
    m_particleShadowSetup.AddSuccessor(&m_fxUpdate);
    m_particleShadowSetup.AddSuccessor(&m_particleShadowTest);
    m_particleShadowTest.AddSuccessor(&m_particleShadowTestEnd)->AddSuccessor(exit(kUpdateAfterSkeleton));
    m_fxUpdate.AddSuccessor(exit(kUpdateAfterSkeleton));

    // UpdatePreAI.
    entry(kUpdatePreAI)->AddSuccessor(&m_updatePreAIGather);
    m_updatePreAIGather.AddSuccessor(&m_updatePreAIMultiThreaded);
    m_updatePreAIGather.AddSuccessor(&m_updatePreAISingleThreaded);
    m_updatePreAIMultiThreaded.AddSuccessor(exit(kUpdatePreAI));
    m_updatePreAISingleThreaded.AddSuccessor(exit(kUpdatePreAI));

    // UpdateAI, around the AI update object's two sub-chains.
    entry(kUpdateAI)->AddSuccessor(&m_updateAISetup);
    Task* last = &m_updateAISetup;
    if (Ai::AIWorldUpdate* ai = m_world->GetAIWorldUpdate())
        last = ai->ChainFirst(last);
    last->AddSuccessor(&m_updateAISingleThreaded)->AddSuccessor(&m_updateAIGatherForMultiThread);
    m_updateAIGatherForMultiThread.AddSuccessor(&m_updateAIMultiThreaded);
    m_updateAIGatherForMultiThread.AddSuccessor(&m_updateAIInteraction);
    if (Ai::AIWorldUpdate* ai = m_world->GetAIWorldUpdate()) {
        ai->ChainSecond(&m_updateAIMultiThreaded, &m_updateAIInteraction)->AddSuccessor(exit(kUpdateAI));
    } else {
        m_updateAIMultiThreaded.AddSuccessor(exit(kUpdateAI));
        m_updateAIInteraction.AddSuccessor(exit(kUpdateAI));
    }

    // AfterUpdate.
    entry(kAfterUpdate)->AddSuccessor(&m_afterUpdateSetup);
    m_afterUpdateSetup.AddSuccessor(&m_updateAfter);
    m_afterUpdateSetup.AddSuccessor(&m_updateAfterSingleThreaded);
    m_updateAfter.AddSuccessor(exit(kAfterUpdate));
    m_updateAfterSingleThreaded.AddSuccessor(exit(kAfterUpdate));
}

System::Task* WorldUpdateTasks::ChainGroup(Group group, Task* task) { return m_groups[group]->ChainAfter(task); }

System::Task* WorldUpdateTasks::ChainPausedFXUpdate(Task* task) {
    m_fxUpdatePaused.ClearSuccessors();
    task->AddSuccessor(&m_fxUpdatePaused);
    return &m_fxUpdatePaused;
}

void WorldUpdateTasks::SetParticleThread(System::TaskThread* thread) {
    m_particleShadowSetup.SetPinnedThread(thread);
    m_particleShadowTestEnd.SetPinnedThread(thread);
}

// --- Gathers ---------------------------------------------------------------------

void WorldUpdateTasks::GatherPreAI() {
    EntityManager& manager = m_world->GetEntityManager();
    manager.GatherUpdateList(kListPreAIMultiThreaded, &m_updatePreAIMultiThreaded);
    manager.GatherUpdateList(kListPreAISingleThreaded, &m_updatePreAISingleThreaded);
}

void WorldUpdateTasks::GatherAISingleThreaded() {
    m_world->GetEntityManager().GatherUpdateList(kListAISingleThreaded, &m_updateAISingleThreaded);
}

void WorldUpdateTasks::GatherAIMultiThreaded() {
    EntityManager& manager = m_world->GetEntityManager();
    manager.GatherUpdateList(kListAIMultiThreaded, &m_updateAIMultiThreaded);
    manager.GatherUpdateList(kListAIInteraction, &m_updateAIInteraction);
    EntitySet& set = m_world->GetAIInteractionSet();
    set.ApplyPendingChanges();
    set.AppendSetComponents(&m_updateAIInteraction);
}

void WorldUpdateTasks::GatherPreAction() {
    EntityManager& manager = m_world->GetEntityManager();
    manager.GatherUpdateList(kListActionBeginAnimate, &m_actionUpdateBeginAnimate);
    System::ListTaskBase::CopyItems(&m_actionAdjustTime, &m_actionUpdateBeginAnimate);
    manager.GatherUpdateList(kListActionDisplacement, &m_actionUpdateDisplacement);
    System::ListTaskBase::CopyItems(&m_actionUpdateEvents, &m_actionUpdateBeginAnimate);
}

void WorldUpdateTasks::ActionGatherComponents() {
    EntityManager& manager = m_world->GetEntityManager();
    manager.GatherUpdateList(kListActionBones, &m_actionUpdateBones);
    manager.GatherUpdateList(kListActionSynchedDisplacement, &m_actionUpdateSynchedDisplacement);
    manager.GatherUpdateList(kListActionBonesForRagdoll, &m_actionUpdateBonesForRagdoll);
    manager.GatherUpdateList(kListSkeletonUpdate, &m_skeletonUpdate);
    manager.GatherUpdateList(kListRagdoll, &m_physicForRagdollAfterAnim);
    System::ListTaskBase::CopyItems(&m_physicForRagdollAfterPhysics, &m_physicForRagdollAfterAnim);
    manager.GatherUpdateList(kListSkeletonForRagdoll, &m_skeletonUpdateForRagdoll);
    EntitySet& set = m_world->GetSkeletonInteractionSet();
    set.ApplyPendingChanges();
    set.AppendSetComponents(&m_skeletonUpdateInteraction);
    System::ListTaskBase::CopyItems(&m_actionPostUpdate, &m_actionUpdateBones);
    System::ListTaskBase::CopyItems(&m_actionPostUpdateForRagdoll, &m_actionUpdateBonesForRagdoll);
    manager.GatherUpdateList(kListAnimation, &m_animationUpdate);
    manager.GatherUpdateList(kListBeforePhysic, &m_beforePhysicUpdate);
    System::ListTaskBase::CopyItems(&m_updateGatherActionData, &m_beforePhysicUpdate);
    manager.GatherUpdateList(kListPhysicBodies, &m_afterPhysicUpdateBodies);
    manager.GatherUpdateList(kListDispatchAnimEvents, &m_dispatchAnimEvents);
    manager.GatherUpdateList(kListSuspended, &m_afterPhysicUpdateSuspended);
}

void WorldUpdateTasks::SkeletonGatherComponents() {
    m_world->GetEntityManager().GatherUpdateList(kListLiteRagdoll, &m_liteRagdollUpdate);
}

void WorldUpdateTasks::GatherAfterPhysic() {
    m_world->GetEntityManager().GatherUpdateList(kListAIAfterPhysics, &m_aiAfterPhysicUpdate);
}

void WorldUpdateTasks::GatherSkeletonPostUpdate() {
    EntityManager& manager = m_world->GetEntityManager();
    SkeletonListTask* tasks[4] = {&m_skeletonPostUpdate1, &m_skeletonPostUpdate2, &m_skeletonPostUpdate3,
                                  &m_skeletonPostUpdate4};
    for (int32_t i = 0; i < 4; ++i)
        manager.GatherUpdateList(kListSkeletonPostUpdate1 + i, tasks[i]);
}

void WorldUpdateTasks::GatherAfterUpdate() {
    EntityManager& manager = m_world->GetEntityManager();
    manager.GatherUpdateList(kListUpdateAfter, &m_updateAfter);
    manager.GatherUpdateList(kListUpdateAfterSingleThreaded, &m_updateAfterSingleThreaded);
}

// --- World steps -----------------------------------------------------------------

void WorldUpdateTasks::PhysicUpdate() {
    PhysicWorld* physics = m_world->GetPhysicWorld();
    if (physics)
        physics->Step(m_world->GetClock().GetStepSeconds());
    m_world->GetEntityManager().ForEachInUpdateList(PhysicWorld::kBroadphaseList, [](Component* component) {
        if (component->IsEnabled())
            static_cast<PhysicComponent*>(component)->UpdateBroadphase();
    });
    if (physics)
        physics->UpdateBroadphase();
}

void WorldUpdateTasks::SetupParticleShadowTest() {
    Graphic::GraphicWorld* graphic = m_world->GetGraphicWorld();
    if (graphic == nullptr) {
        m_particleShadowTest.SetRemaining(0);
        return;
    }
    Graphic::GetCommandManager()->GetParticleLock().Enter();
    m_particleLockHeld = true;
    SmallArray<ParticleSystemInstanceData*>& particles = graphic->GetParticleInstances();
    m_particleShadowTest.Borrow(reinterpret_cast<void**>(particles.begin()), int32_t(particles.GetSize()));
}

void WorldUpdateTasks::EndParticleShadowTest() {
    if (!m_particleLockHeld)
        return;
    m_particleLockHeld = false;
    Graphic::GetCommandManager()->GetParticleLock().Leave();
}

void WorldUpdateTasks::UpdateEffects() {
    if (FXManager* fx = m_world->GetFXManager())
        fx->Update();
}
